#include "wProgram.h"

#include "clFileWorker.h"

#include <QApplication>
#include <QShortcut>

#include <cstdio>
#include <unistd.h>

TProgramWindows::TProgramWindows()
{
    Form.SetDialogs(&Dialogs);
    Form.SetProgressWindow(&FileActionProgress);
    Form.SetAboutForm(&About);
    Settings.SetFolderPicker([this](const QString &Title, const QString &Start, bool AllowNew) {
        return Dialogs.BrowseForFolder(Title, Start, AllowNew);
    });
    Form.SetSettingsForm(&Settings);
    // The progress window of a file action has the keys while it shows: Ctrl+Q there closes
    // the main window, which asks whether to stop the action.
    auto *Quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &Progress);
    QObject::connect(Quit, &QShortcut::activated, &Form, &QWidget::close);
}

void TProgramWindows::Finish() { Settings.SaveSettings(); }

int TProgramWindows::Run()
{
    const int Result = QApplication::exec();
    Finish();
    // The record of temporary names is written as it goes; the next start puts right what a
    // worker left behind had under a temporary name.
    if (!Form.WaitForWorkers(1500) || FileWorker::AbandonedCount() > 0) {
        Form.SaveState();
        Store.Sync();
        std::fflush(nullptr);
        ::_exit(Result);
    }
    return Result;
}

TProgramWindows::~TProgramWindows() { Form.WaitForWorkers(); }

#include "wProgram.h"

#include <QShortcut>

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
    auto *Quit = new QShortcut(QKeySequence::Quit, &Progress);
    QObject::connect(Quit, &QShortcut::activated, &Form, &QWidget::close);
}

void TProgramWindows::Finish() { Settings.SaveSettings(); }

TProgramWindows::~TProgramWindows() { Form.WaitForWorkers(); }

/*
 * Connects the main form to members declared after it, once all are built, saves settings on
 * Finish and waits for workers on destruction.
 */
#include "wProgram.h"

TProgramWindows::TProgramWindows()
{
    Form.SetDialogs(&Dialogs);
    Form.SetProgressWindow(&FileActionProgress);
    Form.SetAboutForm(&About);
    Settings.SetFolderPicker([this](const QString &Title, const QString &Start, bool AllowNew) {
        return Dialogs.BrowseForFolder(Title, Start, AllowNew);
    });
    Form.SetSettingsForm(&Settings);
}

void TProgramWindows::Finish() { Settings.SaveSettings(); }

TProgramWindows::~TProgramWindows() { Form.WaitForWorkers(); }

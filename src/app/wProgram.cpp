#include "wProgram.h"

TProgramWindows::TProgramWindows()
{
    Form.SetDialogs(&Dialogs);
    Form.SetAboutForm(&About);
    Settings.SetFolderPicker([this](const QString &Title, const QString &Start, bool AllowNew) {
        return Dialogs.BrowseForFolder(Title, Start, AllowNew);
    });
    Form.SetSettingsForm(&Settings);
}

void TProgramWindows::Finish() { Settings.SaveSettings(); }

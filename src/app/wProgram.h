#pragma once

#include "fAbout.h"
#include "fNoticeDialog.h"
#include "fPaxmere.h"
#include "fSettings.h"
#include "fTaskDialog.h"
#include "plSettingsStore.h"

// The program's windows, created once in their fixed order and wired together; they live
// until the end of the run.
struct TProgramWindows
{
    TProgramWindows();
    // Waits for the workers while every window still exists: their last notices use them.
    ~TProgramWindows();
    // At the end of the run: keeps the Settings section, including options changed from the
    // main window's menus after the dialog last closed.
    void Finish();
    // Runs the event loop until the program quits, then Finish. A worker stuck in the file
    // system does not hold the end: after a bounded wait the process ends at once, with the
    // settings and the main window's state written.
    int Run();

    SettingsStore Store;
    TPaxmereForm Form{Store};
    TWidgetDialogs Dialogs{&Form};
    TAboutForm About{&Form};
    TTaskDialog1 Progress{&Form}; // not a child: it must stay usable while the main window is disabled
    TTaskDialogProgress FileActionProgress{Progress};
    TSettingsForm Settings{Store, Form.DestinationDirs(), &Form};
};

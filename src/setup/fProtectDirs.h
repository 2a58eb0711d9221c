#pragma once

// The "Protected Folders" dialog: the folder-list dialog over the protected folders.

#include "fExcludeDirs.h"

class TProtectDirs;

// The texts of the protected-folders dialog.
TFolderListLook ProtectDirsLook();

// Creates the dialog over List; List and Dialogs must outlive it.
TExcludeDirsForm *NewProtectDirsForm(TProtectDirs &List, TDialogs &Dialogs, QWidget *Parent);

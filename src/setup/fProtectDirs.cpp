/*
 * Supplies the texts and settings that turn the general folder-list dialog into the one for
 * protected folders, and creates it over the given list.
 */
#include "fProtectDirs.h"

#include "clProtectDirs.h"

// FixedCategory keeps its -1, which matches no category, so the entries aren't limited to checking
// and unchecking.
TFolderListLook ProtectDirsLook()
{
    TFolderListLook Look;
    Look.ObjectName = QStringLiteral("ProtectDirsForm");
    Look.Title = QStringLiteral("Protected Folders");
    Look.Categories = {QStringLiteral("Protected Folders")};
    Look.ListName = QStringLiteral("OPT_CheckList_ProtectDirs");
    Look.ListHint = QStringLiteral("Files in these folders can never be checked, deleted or moved (protection).");
    Look.Explanation = QStringLiteral("Here you can manage the protected folders.\n"
                                      "Files in any folder with a check mark applied next\n"
                                      "to it are searched and shown as usual, but they\n"
                                      "cannot be checked, so they are never deleted, moved\n"
                                      "or backed up. Copying them elsewhere is allowed.");
    Look.PickerTitle = QStringLiteral("Select a folder to protect");
    Look.HasDefaults = false;
    return Look;
}

// The form edits List directly, through its TFolderLists interface. A Parent deletes the dialog
// with itself; without one, the caller must delete it.
TExcludeDirsForm *NewProtectDirsForm(TProtectDirs &List, TDialogs &Dialogs, QWidget *Parent)
{
    return new TExcludeDirsForm(List, ProtectDirsLook(), Dialogs, Parent);
}

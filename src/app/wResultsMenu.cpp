/*
 * Builds the results context menu once, with submenus for file, group and settings items, and
 * connects no action itself. Add gives each action its object name and Item looks it up again, so
 * a name changed in one place alone breaks the lookup without a compile error. Prepare then
 * adjusts the finished menu to the current focus and settings; it creates nothing.
 */
#include "wResultsMenu.h"

TResultsMenu::TResultsMenu(QWidget *Parent)
    : QMenu(Parent)
{
    setObjectName(QStringLiteral("Menu_ResultsRMB"));
    Add(this, "PAutoSelect", QStringLiteral("Auto Select"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Add(this, "PExpandAll", QStringLiteral("Expand All Groups"));
    Add(this, "PCollapseAll", QStringLiteral("Collapse All Groups"));
    Add(this, "PUnselectAll", QStringLiteral("Unselect All"));
    addSeparator();
    Add(this, "PDeleteSelected", QStringLiteral("Delete All Checked Files"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Add(this, "PCopyFiles", QStringLiteral("Copy Files to Folder..."));
    Add(this, "PMoveFiles", QStringLiteral("Move Files to Folder..."));
    addSeparator();
    FFileOptions = addMenu(QStringLiteral("File Options:"));
    FFileOptions->setObjectName(QStringLiteral("MenuFileOptions"));
    Add(FFileOptions, "POpenFile", QStringLiteral("Open File"));
    Add(FFileOptions, "POpenFileLocation", QStringLiteral("Open File Location"));
    Add(FFileOptions, "PDelete", QStringLiteral("Delete File"));
    Add(FFileOptions, "PProperties", QStringLiteral("Properties"));
    FFileOptions->setToolTipsVisible(true);
    FFileOptions->addSeparator();
    Add(FFileOptions, "PHideFile", QStringLiteral("Hide Item from List"));
    FGroupOptions = addMenu(QStringLiteral("Group Options:"));
    FGroupOptions->setObjectName(QStringLiteral("MenuGroupOptions"));
    Add(FGroupOptions, "PAutoSelectGroup", QStringLiteral("Auto select items in this group only"));
    Add(FGroupOptions, "PUnselectGroup", QStringLiteral("Unselect all items in this group"));
    Add(FGroupOptions, "DeleteCheckedinSelectedGroup1", QStringLiteral("Delete all checked items in this group"));
    FGroupOptions->addSeparator();
    Add(FGroupOptions, "PHideGroup", QStringLiteral("Hide group from List"));
    QMenu *Settings = addMenu(QStringLiteral("Settings:"));
    Settings->setObjectName(QStringLiteral("MenuResultsSettings"));
    QAction *Protect = Add(Settings, "Menu_ProtectlastfileinGroup",
                           QStringLiteral("Prevent deletion of at least one file per group"));
    Protect->setCheckable(true);
    // A starting state only; Prepare replaces it with the caller's value, as it does for AutoHide,
    // which starts unchecked.
    Protect->setChecked(true);
    QAction *AutoHide = Add(Settings, "HideGroupswithonefileleft", QStringLiteral("Auto hide groups with one file or less"));
    AutoHide->setCheckable(true);
    AutoHide->setToolTip(QStringLiteral("Groups with one file or less will be pruned from the view"));
    // QMenu hides action tool tips by default, so without this the text set on AutoHide would not
    // appear.
    Settings->setToolTipsVisible(true);
    addSeparator();
    Add(this, "PNewSearch", QStringLiteral("New Search"));
}

// The new action belongs to Menu. An empty Key leaves it without a shortcut.
QAction *TResultsMenu::Add(QMenu *Menu, const char *Name, const QString &Caption, const QKeySequence &Key)
{
    QAction *A = Menu->addAction(Caption);
    A->setObjectName(QString::fromLatin1(Name));
    A->setShortcut(Key);
    return A;
}

// The search is recursive, so it also reaches actions in the submenus, which are children of this
// menu. An unknown name gives null.
QAction *TResultsMenu::Item(const char *Name) const { return findChild<QAction *>(QString::fromLatin1(Name)); }

void TResultsMenu::Prepare(bool FileFocused, bool GroupFocused, bool ProtectLast, bool AutoHide)
{
    FFileOptions->setEnabled(FileFocused);
    // A focused file is enough here too, so group commands can be reached from a file row.
    FGroupOptions->setEnabled(FileFocused || GroupFocused);
    // The results of Item are used unchecked, so these two names must match the constructor's
    // exactly.
    Item("Menu_ProtectlastfileinGroup")->setChecked(ProtectLast);
    Item("HideGroupswithonefileleft")->setChecked(AutoHide);
}

/*
 * Lays out the results page with the list on top, the tips panel below it and a button bar at the
 * bottom. The constructor builds all widgets and both drop-down menus once; SetModel attaches the
 * data separately. The menu builders return menus owned by the page, set their default check marks
 * and name the actions, but connect nothing. Those names also tie the rule items and the hidden
 * preview box to the stored properties.
 */
#include "wResultsPage.h"

#include "utsMessages.h"
#include "wResultsView.h"
#include "wTipsPanel.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TResultsPage::TResultsPage(QWidget *Parent)
    : QWidget(Parent)
{
    FListView = new TResultsView(this);
    FListView->header()->setStretchLastSection(true);
    FListView->header()->setSectionsClickable(true);
    FListView->header()->setSectionsMovable(true);
    FListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FListView->setAccessibleName(QStringLiteral("Duplicate files"));

    auto *Tips = FTips = new TTipsPanel(this);
    Tips->setAccessibleName(QStringLiteral("Summary and tips"));
    // The button is looked up by name inside the panel, and a panel without one is accepted.
    if (auto *Close = Tips->findChild<QToolButton *>(QStringLiteral("CloseTips")))
        Close->setAccessibleName(QStringLiteral("Close tips"));

    auto *AutoSelect = FAutoSelect = new QToolButton(this);
    AutoSelect->setObjectName(QStringLiteral("ButtonAutoSelect"));
    AutoSelect->setText(QStringLiteral("Auto Select"));
    // In this mode a click on the button and a click on its arrow are separate: only the arrow
    // opens the menu.
    AutoSelect->setPopupMode(QToolButton::MenuButtonPopup);
    FRuleMenu = BuildRuleMenu();
    AutoSelect->setMenu(FRuleMenu);

    auto *Delete = FDelete = new QToolButton(this);
    Delete->setObjectName(QStringLiteral("JvArrowButton2"));
    Delete->setText(QStringLiteral("Delete"));
    Delete->setPopupMode(QToolButton::MenuButtonPopup);
    FDeleteMenu = BuildDeleteMenu();
    Delete->setMenu(FDeleteMenu);

    FNewSearch = new QPushButton(QStringLiteral("New Search"), this);
    FNewSearch->setObjectName(QStringLiteral("ButtonNewSearch"));

    // Its state is kept with the window's settings; the control itself is never shown.
    auto *Preview = new QCheckBox(QStringLiteral("Preview"), this);
    // This name is listed in MainStoredProperties, so the form storage finds the box although it
    // is hidden. The check mark set here holds until a stored value replaces it.
    Preview->setObjectName(QStringLiteral("OPT_CheckBox_Results_Preview"));
    Preview->setChecked(true);
    // The box is in no layout; left visible, it would be drawn over the page's top left corner.
    Preview->hide();

    auto *Bar = new QHBoxLayout;
    Bar->addWidget(AutoSelect);
    Bar->addWidget(Delete);
    Bar->addStretch();
    Bar->addWidget(FNewSearch);

    auto *V = new QVBoxLayout(this);
    // Stretch 1 gives the list all spare height, while the tips and the bar keep their own.
    V->addWidget(FListView, 1);
    V->addWidget(Tips);
    V->addLayout(Bar);
}

void TResultsPage::SetModel(QAbstractItemModel *Model) { FListView->setModel(Model); }

QMenu *TResultsPage::BuildDeleteMenu()
{
    auto *M = new QMenu(this);
    M->setObjectName(QStringLiteral("PopupMenu_Delete"));
    // QActionGroup is exclusive by default, so checking one delete mode clears the previous one.
    auto *Modes = new QActionGroup(M);
    for (const char *Name : DeleteModeItems) {
        QAction *A = M->addAction(QString());
        A->setObjectName(QString::fromLatin1(Name));
        A->setCheckable(true);
        Modes->addAction(A);
    }
    // The first name in DeleteModeItems is the default mode. The list must not be empty, since
    // constFirst needs an element.
    Modes->actions().constFirst()->setChecked(true);
    M->addSeparator();
    // These two stay outside the group, so they switch independently of the mode. Both start
    // unchecked and, like the modes, with an empty caption.
    for (const char *Name : {"PROTECTLAST1", "HIDEEMPTY1"}) {
        QAction *A = M->addAction(QString());
        A->setObjectName(QString::fromLatin1(Name));
        A->setCheckable(true);
    }
    return M;
}

QMenu *TResultsPage::BuildRuleMenu()
{
    auto *M = new QMenu(this);
    M->setObjectName(QStringLiteral("SmartSelectPopupMenuSimple"));
    // Disabled, so it serves as a heading that cannot be picked.
    M->addAction(QStringLiteral("Select What Files To Keep"))->setEnabled(false);
    // Table order is menu order. The rules come in opposite pairs, the first on and the second off
    // by default. A separator opens each pair except the last, which joins the name length rules.
    const struct
    {
        const char *Caption;
        const char *Name;
        bool Checked;
        bool SeparatorBefore;
    } Rules[] = {
        {"Keep original names", "KeepOriginalNames", true, true},
        {"Keep copy names", "KeepCopyNames", false, false},
        {"Keep files on this computer's own disks", "KeepLocalDrives", true, true},
        {"Keep files on removable or network drives", "KeepRemovableDrives", false, false},
        {"Keep newest file(s)", "KeepNewest", true, true},
        {"Keep oldest file(s)", "KeepOldest", false, false},
        {"Keep file(s) with shortest path", "KeepwithshortestPath", true, true},
        {"Keep file(s) with longest path", "KeepwithlongestPath", false, false},
        {"Keep file(s) with shortest name", "KeepwithshortestFilename", true, true},
        {"Keep file(s) with longest name", "KeepwithlongestFilename", false, false},
        {"Keep first file in each group", "KeepFirst", true, false},
        {"Keep last file in each group", "KeepLast", false, false},
    };
    for (const auto &R : Rules) {
        if (R.SeparatorBefore)
            M->addSeparator();
        QAction *A = M->addAction(QString::fromLatin1(R.Caption));
        // Prefix and Name together must equal an entry in MainStoredProperties, for example
        // "OPT_MenuItem_SmartSelectionOptions_KeepNewest"; otherwise the check mark is neither
        // saved nor restored.
        A->setObjectName(QStringLiteral("OPT_MenuItem_SmartSelectionOptions_") + QLatin1String(R.Name));
        A->setCheckable(true);
        A->setChecked(R.Checked);
    }
    return M;
}

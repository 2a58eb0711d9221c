#include "wResultsPage.h"

#include "utsMessages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TResultsPage::TResultsPage(QWidget *Parent)
    : QWidget(Parent)
{
    FListView = new QTreeView(this);
    FListView->setObjectName(QStringLiteral("ListView"));
    auto *Columns = new QStandardItemModel(0, 5, FListView);
    Columns->setHorizontalHeaderLabels({GetMessage(QStringLiteral("CONST_FileName")),
                                        GetMessage(QStringLiteral("CONST_FileSize")), QStringLiteral("Type"),
                                        GetMessage(QStringLiteral("CONST_FileDateModified")),
                                        GetMessage(QStringLiteral("CONST_Folder"))});
    FListView->setModel(Columns);
    const int Widths[] = {310, 75, 65, 150, 266};
    for (int C = 0; C < 5; ++C)
        FListView->setColumnWidth(C, Widths[C]);
    FListView->header()->setStretchLastSection(true);
    FListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FListView->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *Tips = new QLabel(this);
    Tips->setObjectName(QStringLiteral("TutorialPanel_Result"));
    Tips->setWordWrap(true);
    Tips->setMinimumHeight(48);
    Tips->setFrameShape(QFrame::StyledPanel);

    auto *AutoSelect = new QToolButton(this);
    AutoSelect->setObjectName(QStringLiteral("ButtonAutoSelect"));
    AutoSelect->setText(QStringLiteral("Auto Select"));
    AutoSelect->setPopupMode(QToolButton::MenuButtonPopup);
    FRuleMenu = BuildRuleMenu();
    AutoSelect->setMenu(FRuleMenu);
    AutoSelect->setEnabled(false); // enabled once results can be selected automatically

    auto *Delete = new QToolButton(this);
    Delete->setObjectName(QStringLiteral("JvArrowButton2"));
    Delete->setText(QStringLiteral("Delete"));
    Delete->setPopupMode(QToolButton::MenuButtonPopup);
    Delete->setEnabled(false); // enabled once files can be deleted from here

    FNewSearch = new QPushButton(QStringLiteral("New Search"), this);
    FNewSearch->setObjectName(QStringLiteral("ButtonNewSearch"));

    // Its state is kept with the window's settings; the control itself is never shown.
    auto *Preview = new QCheckBox(QStringLiteral("Preview"), this);
    Preview->setObjectName(QStringLiteral("OPT_CheckBox_Results_Preview"));
    Preview->setChecked(true);
    Preview->hide();

    auto *Bar = new QHBoxLayout;
    Bar->addWidget(AutoSelect);
    Bar->addWidget(Delete);
    Bar->addStretch();
    Bar->addWidget(FNewSearch);

    auto *V = new QVBoxLayout(this);
    V->addWidget(FListView, 1);
    V->addWidget(Tips);
    V->addLayout(Bar);
}

QMenu *TResultsPage::BuildRuleMenu()
{
    auto *M = new QMenu(this);
    M->setObjectName(QStringLiteral("SmartSelectPopupMenuSimple"));
    M->addAction(QStringLiteral("Select What Files To Keep"))->setEnabled(false);
    const struct
    {
        const char *Caption;
        const char *Name;
        bool Checked;
        bool SeparatorBefore;
    } Rules[] = {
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
        A->setObjectName(QStringLiteral("OPT_MenuItem_SmartSelectionOptions_") + QLatin1String(R.Name));
        A->setCheckable(true);
        A->setChecked(R.Checked);
    }
    return M;
}

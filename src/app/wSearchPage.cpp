#include "wSearchPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

QLabel *Header(const QString &Text, QWidget *Parent)
{
    auto *L = new QLabel(Text, Parent);
    QFont F = L->font();
    F.setBold(true);
    F.setPointSizeF(F.pointSizeF() * 1.15);
    L->setFont(F);
    return L;
}

template <typename T> T *Named(T *W, const char *Name)
{
    W->setObjectName(QString::fromLatin1(Name));
    return W;
}

// Scrolls one line per wheel notch and takes the focus when the mouse comes over it, so
// that the wheel reaches it.
class TSettingsScroller : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *E) override
    {
        const int Notches = E->angleDelta().y() / 120;
        verticalScrollBar()->setValue(verticalScrollBar()->value() - Notches * verticalScrollBar()->singleStep());
        E->accept();
    }
    void enterEvent(QEnterEvent *E) override
    {
        setFocus(Qt::MouseFocusReason);
        QScrollArea::enterEvent(E);
    }
};

QPushButton *ManageButton(const char *Name, QWidget *Parent)
{
    auto *B = Named(new QPushButton(QStringLiteral("Manage"), Parent), Name);
    B->setEnabled(false); // the dialogs behind these buttons are not part of this build yet
    return B;
}

void AddSizeRow(QGridLayout *G, int Row, const char *Check, const QString &Caption, const char *Spin,
                int Value, const char *Combo, int Unit, QWidget *Parent)
{
    G->addWidget(Named(new QCheckBox(Caption, Parent), Check), Row, 0);
    auto *S = Named(new QSpinBox(Parent), Spin);
    S->setRange(0, 1024);
    S->setValue(Value);
    G->addWidget(S, Row, 1);
    auto *C = Named(new QComboBox(Parent), Combo);
    C->addItems({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
    C->setCurrentIndex(Unit);
    G->addWidget(C, Row, 2);
}

} // namespace

TSearchPage::TSearchPage(QWidget *Parent)
    : QWidget(Parent)
{
    auto *Left = new QVBoxLayout;
    Left->addWidget(Header(QStringLiteral("1. Select where to search"), this));
    FScanTree = Named(new QTreeView(this), "ScanAreaTree");
    FScanTree->setHeaderHidden(true);
    FScanTree->setContextMenuPolicy(Qt::CustomContextMenu);
    Left->addWidget(FScanTree, 1);

    auto *Right = new QVBoxLayout;
    Right->addWidget(Header(QStringLiteral("2. Search Settings (optional)"), this));
    auto *Scroller = new TSettingsScroller(this);
    Scroller->setObjectName(QStringLiteral("SettingsScrollBox"));
    Scroller->setWidgetResizable(true);
    Scroller->setWidget(BuildSettingsPanel());
    Right->addWidget(Scroller, 1);
    Right->addWidget(Header(QStringLiteral("3. Hit \"Start Search\" to proceed"), this));
    FStartSearch = Named(new QPushButton(QStringLiteral("Start Search"), this), "ButtonStartSearch1");
    FStartSearch->setMinimumHeight(34);
    FStartSearch->setEnabled(false); // enabled once the search can be started from here
    Right->addWidget(FStartSearch, 0, Qt::AlignRight);

    auto *Main = new QHBoxLayout(this);
    Main->addLayout(Left, 1);
    Main->addLayout(Right, 1);
}

QWidget *TSearchPage::BuildSettingsPanel()
{
    auto *Panel = new QWidget;
    auto *V = new QVBoxLayout(Panel);
    V->addWidget(Header(QStringLiteral("Find Duplicate Files"), Panel));
    auto *Intro = new QLabel(QStringLiteral("This program will find duplicate files on your computer, so that you will "
                                            "be able to delete obsolete copies and free up some disk space."),
                             Panel);
    Intro->setWordWrap(true);
    V->addWidget(Intro);

    auto *Types = new QGroupBox(QStringLiteral("Select which types of duplicate files should be found"), Panel);
    auto *TG = new QGridLayout(Types);
    auto *All = Named(new QRadioButton(QStringLiteral("All file types"), Types), "OPT_RadioButton_NoFileFilter");
    All->setChecked(true);
    TG->addWidget(All, 0, 0, 1, 2);
    TG->addWidget(Named(new QRadioButton(QStringLiteral("Look only for:"), Types), "OPT_RadioButton_UseFilter"), 1, 0,
                  1, 2);
    const struct
    {
        const char *Name;
        const char *Caption;
    } Categories[] = {{"OPT_CheckBox_FilterImages", "Images"},       {"OPT_CheckBox_FilterAudio", "Audio Files"},
                      {"OPT_CheckBox_FilterVideo", "Video Files"},   {"OPT_CheckBox_FilterDocuments", "Documents"},
                      {"OPT_CheckBox_FilterArchives", "Archives"}, {"OPT_CheckBox_FilterCustom", "Custom Filter"}};
    int Index = 0;
    for (const auto &C : Categories) {
        auto *Box = Named(new QCheckBox(QString::fromLatin1(C.Caption), Types), C.Name);
        Box->setEnabled(false); // enabled while "Look only for:" is selected
        TG->addWidget(Box, 2 + Index / 2, Index % 2);
        ++Index;
    }
    TG->addWidget(ManageButton("ButtonManageFilters", Types), 4, 2);
    V->addWidget(Types);

    auto *Sizes = new QGroupBox(QStringLiteral("Ignore files by size"), Panel);
    auto *SG = new QGridLayout(Sizes);
    AddSizeRow(SG, 0, "OPT_CheckBox_IgnoreSmaller", QStringLiteral("Ignore Files smaller than:"),
               "OPT_SpinEdit_IgnoreSmaller", 512, "OPT_ComboBox_OgnoreSmaller", 0, Sizes);
    AddSizeRow(SG, 1, "OPT_CheckBox_IgnoreLarger", QStringLiteral("Ignore Files larger than:"),
               "OPT_SpinEdit_IgnoreLarger", 1024, "OPT_ComboBox_IgnoreLarger", 1, Sizes);
    V->addWidget(Sizes);

    auto *Dirs = new QGroupBox(QStringLiteral("Exclude directories"), Panel);
    auto *DG = new QGridLayout(Dirs);
    auto *Sys = Named(new QCheckBox(QStringLiteral("Exclude System directories (recommended)"), Dirs),
                      "OPT_CheckBox_IgnoreSysDirs");
    Sys->setChecked(true);
    DG->addWidget(Sys, 0, 0);
    DG->addWidget(ManageButton("ButtonManageSysDirs", Dirs), 0, 1);
    DG->addWidget(Named(new QCheckBox(QStringLiteral("Exclude user defined directories"), Dirs),
                        "OPT_CheckBox_IgnoreCustomDirs"),
                  1, 0);
    DG->addWidget(ManageButton("ButtonManageCustomDirs", Dirs), 1, 1);
    DG->setColumnStretch(0, 1);
    V->addWidget(Dirs);
    V->addStretch();
    return Panel;
}

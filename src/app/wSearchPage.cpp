/*
 * Builds the page where the user picks folders and search settings, and turns the state of its
 * controls into the values a search is started with. The constructor makes the controls first; the
 * mask, exclusion and protection lists and their dialogs arrive later through SetServices, and
 * until then the Manage buttons stay disabled and several methods test for null. Masks, exclusions
 * and size limits are read from the controls at the moment they are asked for, so no copy can go
 * stale. Protection works the other way: a change of its box or list is pushed at once into the
 * results model given to ProtectResults.
 */
#include "wSearchPage.h"

#include "clFilterIcons.h"
#include "clFilterMasks.h"
#include "clProtectDirs.h"
#include "clResultsModel.h"
#include "clSizeLimits.h"
#include "fExcludeDirs.h"
#include "clFolderCase.h"
#include "plSettingsStore.h"
#include "fManageFilters.h"
#include "fProtectDirs.h"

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

// The size is taken from the font the label gets from Parent and scaled, so headings follow the
// application font: 10 pt becomes 11.5 pt.
QLabel *Header(const QString &Text, QWidget *Parent)
{
    auto *L = new QLabel(Text, Parent);
    QFont F = L->font();
    F.setBold(true);
    F.setPointSizeF(F.pointSizeF() * 1.15);
    L->setFont(F);
    return L;
}

// Returns the widget with its own type, so a new expression can be named and assigned to a typed
// member in one statement.
template <typename T> T *Named(T *W, const char *Name)
{
    W->setObjectName(QString::fromLatin1(Name));
    return W;
}

// Scrolls one line per wheel notch (120 units of angle) and takes the focus when the mouse
// comes over it, so that the wheel reaches it. Touchpads and smooth wheels send parts of a
// notch: what is left over counts towards the next line.
class TSettingsScroller : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    // Integer division drops the fraction towards zero, so both directions behave alike. Three
    // events of 50 units give sums of 50, 100 and 150: the first two scroll nothing, the third
    // scrolls one line and leaves 30. With -150 it is one line the other way and -30 is left. The
    // notches are subtracted from the scroll bar's value because a positive angle means scrolling
    // up.
    void wheelEvent(QWheelEvent *E) override
    {
        FAngle += E->angleDelta().y();
        const int Notches = FAngle / 120;
        FAngle -= Notches * 120;
        verticalScrollBar()->setValue(verticalScrollBar()->value() - Notches * verticalScrollBar()->singleStep());
        // The base class is not called: it would scroll a second time for the same event.
        E->accept();
    }
    void enterEvent(QEnterEvent *E) override
    {
        setFocus(Qt::MouseFocusReason);
        QScrollArea::enterEvent(E);
    }

private:
    int FAngle = 0; // wheel angle not yet scrolled, less than a notch
};

// A number field of a size row: steps by 1 within 0 .. 1024, takes digits only, lets a
// number outside the range be typed and clamps it when the field loses the focus.
class TSizeSpinEdit : public QSpinBox
{
public:
    explicit TSizeSpinEdit(QWidget *Parent)
        : QSpinBox(Parent)
    {
        setRange(SizeFieldMinimum, SizeFieldMaximum);
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        installEventFilter(new TSizeKeyFilter(this));
    }

protected:
    // Decides what may stand in the field while typing. Invalid refuses the keystroke, so a letter
    // or a minus sign never gets in. Intermediate lets the text stand for now: "2000" is above the
    // maximum but may still be edited down to "200".
    QValidator::State validate(QString &Input, int &) const override
    {
        for (const QChar C : Input)
            if (C < QLatin1Char('0') || C > QLatin1Char('9'))
                return QValidator::Invalid;
        // Ok is false for an empty text and for a number too long for 64 bits; both count as
        // Intermediate, so the field can be emptied before a new number is typed.
        bool Ok = false;
        const qlonglong Number = Input.toLongLong(&Ok);
        return Ok && Number >= minimum() && Number <= maximum() ? QValidator::Acceptable
                                                                : QValidator::Intermediate;
    }
    // Called with a text that did not validate when the field is left: the number clamped.
    void fixup(QString &Input) const override { Input = QString::number(SizeFieldValue(Input)); }
    // Uses the same conversion as fixup, so the field's value and its corrected text cannot
    // differ.
    int valueFromText(const QString &Text) const override { return SizeFieldValue(Text); }
};

// Every such button reads "Manage"; the accessible name is what tells them apart for a screen
// reader.
QPushButton *ManageButton(const char *Name, const QString &AccessibleName, QWidget *Parent)
{
    auto *B = Named(new QPushButton(QStringLiteral("Manage"), Parent), Name);
    B->setAccessibleName(AccessibleName);
    B->setEnabled(false); // enabled once the lists and dialogs are there (SetServices)
    return B;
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
    FScanTree->setAccessibleName(QStringLiteral("Folders to search"));
    Left->addWidget(FScanTree, 1);

    auto *Right = new QVBoxLayout;
    Right->addWidget(Header(QStringLiteral("2. Search Settings (optional)"), this));
    auto *Scroller = new TSettingsScroller(this);
    Scroller->setObjectName(QStringLiteral("SettingsScrollBox"));
    Scroller->setAccessibleName(QStringLiteral("Search settings"));
    Scroller->setWidgetResizable(true);
    // The panel is made without a parent; setWidget hands it to the scroll area, which deletes it.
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

// Defined here because destroying the std::unique_ptr members needs their classes to be complete.
TSearchPage::~TSearchPage() = default;

// Fills the panel from top to bottom and sets the member pointers the other methods read. Default
// states are set before the signals are connected, so building the panel runs none of the
// handlers; only a later change by the user or by restored settings does.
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
    FUseFilter = Named(new QRadioButton(QStringLiteral("Look only for:"), Types), "OPT_RadioButton_UseFilter");
    TG->addWidget(FUseFilter, 1, 0, 1, 2);
    for (int C = 0; C < FilterCategoryCount; ++C) {
        const TFilterCategoryInfo &Info = FilterCategoryInfo(C);
        auto *Box = Named(new QCheckBox(QString::fromLatin1(Info.Caption), Types), Info.CheckBox);
        Box->setIcon(FilterCategoryIcon(C));
        Box->setEnabled(false); // enabled while "Look only for:" is selected
        // Two boxes per row below the two radio buttons: category 3 lands in row 2 + 3 / 2 = 3,
        // column 3 % 2 = 1.
        TG->addWidget(Box, 2 + C / 2, C % 2);
        FFilterChecks[C] = Box;
    }
    FManageFilters = ManageButton("ButtonManageFilters", QStringLiteral("Manage file types"), Types);
    TG->addWidget(FManageFilters, 4, 2);
    V->addWidget(Types);
    // Both radio buttons, also when a stored state selects one: toggled runs on restore too.
    connect(FUseFilter, &QRadioButton::toggled, this, [this] { SetFilterPanelEnabled(FUseFilter->isChecked()); });
    // The handler asks FUseFilter instead of using the signal's argument, which for this button
    // would mean the opposite. One switch toggles both buttons and so runs the handler twice, with
    // the same outcome.
    connect(All, &QRadioButton::toggled, this, [this] { SetFilterPanelEnabled(FUseFilter->isChecked()); });
    connect(FManageFilters, &QPushButton::clicked, this, &TSearchPage::ManageFilters);

    auto *Sizes = new QGroupBox(QStringLiteral("Ignore files by size"), Panel);
    auto *SG = new QGridLayout(Sizes);
    // The row number is also the index SizeLimit uses: row 0 supplies MinSize and row 1 MaxSize,
    // so the two rows must keep their order.
    AddSizeRow(SG, 0, "OPT_CheckBox_IgnoreSmaller", QStringLiteral("Ignore Files smaller than:"),
               "OPT_SpinEdit_IgnoreSmaller", 512, "OPT_ComboBox_OgnoreSmaller", suKB, Sizes);
    AddSizeRow(SG, 1, "OPT_CheckBox_IgnoreLarger", QStringLiteral("Ignore Files larger than:"),
               "OPT_SpinEdit_IgnoreLarger", 1024, "OPT_ComboBox_IgnoreLarger", suMB, Sizes);
    V->addWidget(Sizes);

    auto *Dirs = new QGroupBox(QStringLiteral("Exclude directories"), Panel);
    auto *DG = new QGridLayout(Dirs);
    FIgnoreSysDirs = Named(new QCheckBox(QStringLiteral("Exclude System directories (recommended)"), Dirs),
                           "OPT_CheckBox_IgnoreSysDirs");
    FIgnoreSysDirs->setChecked(true);
    DG->addWidget(FIgnoreSysDirs, 0, 0);
    FManageSysDirs = ManageButton("ButtonManageSysDirs", QStringLiteral("Manage system directories"), Dirs);
    DG->addWidget(FManageSysDirs, 0, 1);
    FIgnoreCustomDirs = Named(new QCheckBox(QStringLiteral("Exclude user defined directories"), Dirs),
                              "OPT_CheckBox_IgnoreCustomDirs");
    DG->addWidget(FIgnoreCustomDirs, 1, 0);
    FManageCustomDirs = ManageButton("ButtonManageCustomDirs", QStringLiteral("Manage user defined directories"), Dirs);
    DG->addWidget(FManageCustomDirs, 1, 1);
    // The protected folders are searched, unlike the excluded ones; they sit here as the
    // other folder list.
    FProtectDirsCheck = Named(new QCheckBox(QStringLiteral("Protect files in these folders"), Dirs),
                              "OPT_CheckBox_ProtectDirs");
    FProtectDirsCheck->setToolTip(QStringLiteral("Files in these folders are found and shown, but never "
                                                 "checked, deleted, moved or backed up"));
    FProtectDirsCheck->setChecked(true);
    DG->addWidget(FProtectDirsCheck, 2, 0);
    FManageProtectDirs = ManageButton("ButtonManageProtectDirs", QStringLiteral("Manage protected folders"), Dirs);
    DG->addWidget(FManageProtectDirs, 2, 1);
    // Which folders the search enters, beside the lists of those it leaves out.
    FFollowLinks = Named(new QCheckBox(QStringLiteral("Follow links to folders outside the selected places"), Dirs),
                         "OPT_CheckBox_FollowFolderLinks");
    FFollowLinks->setToolTip(QStringLiteral("A link to a folder elsewhere, such as another drive, is searched as "
                                            "if that folder were selected too"));
    DG->addWidget(FFollowLinks, 3, 0, 1, 2);
    DG->setColumnStretch(0, 1);
    V->addWidget(Dirs);
    V->addStretch();
    // Connected after the box got its default tick. Until ProtectResults has named a model, a
    // toggle has no effect.
    connect(FProtectDirsCheck, &QCheckBox::toggled, this, &TSearchPage::ApplyProtection);
    connect(FManageProtectDirs, &QPushButton::clicked, this, &TSearchPage::ManageProtectDirs);
    for (QCheckBox *Box : {FIgnoreSysDirs, FIgnoreCustomDirs})
        connect(Box, &QCheckBox::toggled, this, [this] {
            // The boxes can toggle before SetServices has made the list. Nothing is lost then, as
            // BuildActiveExclusions reads both boxes anew.
            if (FExcludeDirs)
                FExcludeDirs->Invalidate();
        });
    connect(FManageSysDirs, &QPushButton::clicked, this, [this] { ManageExcludeDirs(ecWindows); });
    connect(FManageCustomDirs, &QPushButton::clicked, this, [this] { ManageExcludeDirs(ecCustom); });
    return Panel;
}

// Puts check box, number and unit into one grid row and stores them under the same index in three
// arrays, from which SizeLimit later reads them together. Row must therefore be a valid index of
// those arrays.
void TSearchPage::AddSizeRow(QGridLayout *Grid, int Row, const char *Check, const QString &Caption,
                             const char *Spin, int Value, const char *Combo, int Unit, QWidget *Parent)
{
    FSizeChecks[Row] = Named(new QCheckBox(Caption, Parent), Check);
    Grid->addWidget(FSizeChecks[Row], Row, 0);
    FSizeSpins[Row] = Named(new TSizeSpinEdit(Parent), Spin);
    FSizeSpins[Row]->setValue(Value);
    Grid->addWidget(FSizeSpins[Row], Row, 1);
    // Named after their row: "Ignore Files smaller than: size", "... unit".
    QString Name = Caption;
    if (Name.endsWith(QLatin1Char(':')))
        Name.chop(1);
    FSizeSpins[Row]->setAccessibleName(Name + QStringLiteral(", size"));
    FSizeUnits[Row] = Named(new QComboBox(Parent), Combo);
    FSizeUnits[Row]->addItems({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
    // Unit is used directly as a list index, so the items above must stay in the order of the unit
    // constants; SizeLimit passes the same index on to SizeLimitBytes.
    FSizeUnits[Row]->setCurrentIndex(Unit);
    FSizeUnits[Row]->setAccessibleName(Name + QStringLiteral(", unit"));
    Grid->addWidget(FSizeUnits[Row], Row, 2);
}

// Must run before a search is started, since BuildMaskList and BuildActiveExclusions use the lists
// without a null test. Each list is made before the dialog that gets a reference to it, and lists
// of older versions are converted before the dialogs are made.
void TSearchPage::SetServices(SettingsStore &Store, TDialogs &Dialogs, TSystemDirSources Sources)
{
    FFilterMasks = std::make_unique<TFilterMasks>(Store);
    FExcludeDirs = std::make_unique<TExcludeDirs>(Store, std::move(Sources));
    FExcludeDirs->LoadCategories();
    // Lists of older versions name their folders in lower case: each entry becomes the
    // folders it matched then, once, before anything is searched or removed.
    const bool OlderLists = !FolderListsKeepCase(Store);
    // Stays false when neither exclusion list is in the store; the entries are then left as loaded
    // and nothing is written back.
    bool StoredExclusions = false;
    for (int Category : {int(ecWindows), int(ecCustom)})
        StoredExclusions = StoredExclusions
            || Store.KeyExists(QStringLiteral("ExcludeDirs/") + TExcludeDirs::StoreName(Category));
    if (OlderLists && StoredExclusions) {
        for (int Category : {int(ecWindows), int(ecCustom)})
            FExcludeDirs->SetEntries(Category, EntriesInDiskSpelling(FExcludeDirs->Entries(Category)));
        // One call after the loop, once both categories hold their converted entries.
        FExcludeDirs->StoreExcludeCategories();
    }
    FFilterForm = new TFilterSettingsForm(*FFilterMasks, Dialogs, this);
    FExcludeForm = new TExcludeDirsForm(*FExcludeDirs, Dialogs, this);
    FProtectDirs = std::make_unique<TProtectDirs>(Store);
    FProtectDirs->Load();
    if (OlderLists) {
        if (Store.KeyExists(TProtectDirs::StoreKey))
            FProtectDirs->SetEntries(0, EntriesInDiskSpelling(FProtectDirs->Entries(0)));
        // The mark is set last, after the exclusion and protection lists are converted, so a run
        // cut short earlier leaves the store unmarked. It is also set when there was no stored
        // list to convert.
        MarkFolderListsKeepCase(Store);
    }
    FProtectForm = NewProtectDirsForm(*FProtectDirs, Dialogs, this);
    FManageProtectDirs->setEnabled(true);
    // Catches up with a toggle that came before the dialog existed, when SetFilterPanelEnabled had
    // to leave the button disabled. If no radio button has toggled yet, the button is enabled
    // whichever one is selected.
    FManageFilters->setEnabled(!FFilterPanelSet || FUseFilter->isChecked());
    FManageSysDirs->setEnabled(true);
    FManageCustomDirs->setEnabled(true);
}

// Also records that a toggle has happened, which SetServices takes into account when it enables
// the Manage button.
void TSearchPage::SetFilterPanelEnabled(bool Enabled)
{
    FFilterPanelSet = true;
    for (QCheckBox *Box : FFilterChecks)
        Box->setEnabled(Enabled);
    FManageFilters->setEnabled(Enabled && FFilterForm);
}

// A disabled box keeps its tick, so the ticks are passed on even while "All file types" is
// selected; the first argument tells whether the filter is in use.
QStringList TSearchPage::BuildMaskList()
{
    TFilterChecks Checked;
    for (int C = 0; C < FilterCategoryCount; ++C)
        Checked[C] = FFilterChecks[C]->isChecked();
    return FFilterMasks->BuildMaskList(FUseFilter->isChecked(), Checked);
}

// Called for its effect as well as its result: it rebuilds the active list inside FExcludeDirs
// from the two boxes, and some callers ignore what it returns.
QStringList TSearchPage::BuildActiveExclusions()
{
    FExcludeDirs->BuildActiveExclusions(FIgnoreSysDirs->isChecked(), FIgnoreCustomDirs->isChecked());
    return FExcludeDirs->ActiveExclusions();
}

qint64 TSearchPage::SizeLimit(int Row) const
{
    // The text is passed on, not value(): while a number outside the range is being typed, value()
    // still holds the last accepted one.
    return SizeLimitBytes({FSizeChecks[Row]->isChecked(), FSizeSpins[Row]->cleanText(),
                           FSizeUnits[Row]->currentIndex()});
}

qint64 TSearchPage::MinSize() const
{
    return SizeLimit(0);
}

qint64 TSearchPage::MaxSize() const
{
    return SizeLimit(1);
}

bool TSearchPage::FollowFolderLinks() const
{
    return FFollowLinks->isChecked();
}

// Before SetServices there are no masks to store, which counts as success.
bool TSearchPage::StoreFilterMasks()
{
    return FFilterMasks ? FFilterMasks->StoreFilterMasks() : true;
}

void TSearchPage::ManageFilters()
{
    // This test covers FFilterMasks too, because SetServices makes the masks before the dialog.
    if (!FFilterForm)
        return;
    FFilterMasks->LoadFilterMasks();
    FFilterForm->exec();
}

void TSearchPage::ManageExcludeDirs(int Category)
{
    if (!FExcludeForm)
        return;
    FExcludeForm->SetCategory(Category);
    FExcludeForm->exec();
    // Rebuilt however the dialog was closed, as its result is not looked at.
    BuildActiveExclusions();
}

// An unticked box and a list not yet made both give an empty list, which ApplyProtection passes on
// like any other.
QStringList TSearchPage::ProtectedFolders() const
{
    return FProtectDirs && FProtectDirsCheck->isChecked() ? FProtectDirs->ActiveFolders() : QStringList();
}

// Keeps a pointer to Results without owning it, so the model must stay alive as long as the page
// can apply protection. Called before SetServices, it passes on an empty folder list.
void TSearchPage::ProtectResults(TResultsModel &Results)
{
    FProtectedResults = &Results;
    ApplyProtection();
}

void TSearchPage::ApplyProtection()
{
    if (FProtectedResults)
        FProtectedResults->SetProtectedFolders(ProtectedFolders());
}

void TSearchPage::ManageProtectDirs()
{
    if (!FProtectForm)
        return;
    FProtectForm->SetCategory(0);
    // "Apply" takes effect on the results shown at once, as "OK" does.
    const QMetaObject::Connection Applied =
        connect(FProtectForm->ApplyButton(), &QPushButton::clicked, this, &TSearchPage::ApplyProtection);
    FProtectForm->exec();
    // The dialog is reused, so without this each opening would leave one more connection behind:
    // at the third opening, one click on "Apply" would apply the protection three times.
    disconnect(Applied);
    // Runs after "Cancel" as well; it then hands over the folders as the list holds them at that
    // moment.
    ApplyProtection();
}

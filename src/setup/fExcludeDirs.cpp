/*
 * Runs a dialog that edits checkable folder lists, one category at a time, through the
 * TFolderLists interface. FillChecklist copies a category's entries into the list widget, the
 * user's edits change only that widget, and ApplyChecklist writes the whole widget back. Edits
 * pass through the path box, whose text TypedPath turns into a whole path, and UpdateEditButtons
 * then decides which buttons fit it. Two pieces of state tie the methods together: FFilling mutes
 * the list's signals while code changes it, and the enabled state of "Apply" is the record of
 * unapplied edits. Folder suggestions for the path box are read on a worker.
 */
#include "fExcludeDirs.h"

#include "clDialogs.h"
#include "clExcludeDirs.h"
#include "clScanArea.h"
#include "clScanAreaLister.h"
#include "clFolderLists.h"
#include "clTextLists.h"
#include "plFileIO.h"
#include "utsMessages.h"
#include "wSetupDialogParts.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long the folder picker waits to hear whether the typed folder is there.
constexpr int StartFolderWaitMs = 2000;

// The two exclusion categories as the dialog's folder lists.
class TExcludeDirsLists : public TFolderLists
{
public:
    // An adapter without state of its own: it forwards to Model, so whatever the dialog applies or
    // restores is in Model at once.
    explicit TExcludeDirsLists(TExcludeDirs &Model) : FModel(Model) {}
    const QStringList &Entries(int Category) const override { return FModel.Entries(Category); }
    void SetEntries(int Category, const QStringList &Entries) override { FModel.SetEntries(Category, Entries); }
    void RestoreDefaults(int Category) override { FModel.RestoreDefaults(Category); }

private:
    TExcludeDirs &FModel;
};

TFolderListLook ExcludeDirsLook()
{
    TFolderListLook Look;
    Look.ObjectName = QStringLiteral("ExcludeDirsForm");
    Look.Title = QStringLiteral("Exclude Directories");
    // The position of a name here is the category number handed to Entries, SetEntries and
    // RestoreDefaults, because the combo box index is used as the category. Reordering the names
    // would show one category's folders under another's name.
    Look.Categories = {QStringLiteral("System Directories"), QStringLiteral("Custom")};
    Look.ListName = QStringLiteral("OPT_CheckList_IgnoredDirs");
    Look.ListHint = QStringLiteral("Files in these directories will not be searched (protection).");
    Look.Explanation = QStringLiteral("Here you can manage the exclusion of directories.\n"
                                      "Any given directory with a check mark applied next\n"
                                      "to it will be completely ignored during scan. At the\n"
                                      "top of this screen you can switch between a preset\n"
                                      "of system (OS) directories and custom exclusions.");
    Look.PickerTitle = GetMessage(QStringLiteral("CONST_SelectDirToExclude"));
    Look.FixedCategory = ecWindows;
    return Look;
}

} // namespace

TExcludeDirsForm::TExcludeDirsForm(TExcludeDirs &Model, TDialogs &Dialogs, QWidget *Parent)
    : TExcludeDirsForm(nullptr, std::make_unique<TExcludeDirsLists>(Model), ExcludeDirsLook(), Dialogs, Parent)
{
}

TExcludeDirsForm::TExcludeDirsForm(TFolderLists &Lists, const TFolderListLook &Look, TDialogs &Dialogs,
                                   QWidget *Parent)
    : TExcludeDirsForm(&Lists, nullptr, Look, Dialogs, Parent)
{
}

// Defined here, where TFolderLists is a complete type. The header only declares that class, and
// the unique_ptr member needs the full type to delete it.
TExcludeDirsForm::~TExcludeDirsForm() = default;

// Exactly one of Lists and Owned must be set. FModel is bound to *FOwnedLists, not to *Owned,
// which is already empty after the move. This relies on FOwnedLists being declared before FModel
// in the class, since members are initialised in declaration order. The list is left empty here,
// so SetCategory or FillChecklist has to run before the user can press "OK", which writes back
// whatever the list holds.
TExcludeDirsForm::TExcludeDirsForm(TFolderLists *Lists, std::unique_ptr<TFolderLists> Owned,
                                   const TFolderListLook &Look, TDialogs &Dialogs, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FOwnedLists(std::move(Owned)), FModel(Lists ? *Lists : *FOwnedLists), FLook(Look), FDialogs(Dialogs)
{
    setObjectName(FLook.ObjectName);
    setWindowTitle(FLook.Title);
    setModal(true);

    FCategory = new QComboBox(this);
    FCategory->setObjectName(QStringLiteral("ItemSelection"));
    FCategory->addItems(FLook.Categories);
    FList = new QListWidget(this);
    FList->setObjectName(FLook.ListName);
    FList->setToolTip(FLook.ListHint);
    FList->setAccessibleName(FLook.Title);
    FCategory->setAccessibleName(QStringLiteral("Category"));
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FPath = new QLineEdit(this);
    FPath->setObjectName(QStringLiteral("PathEdit"));
    FPath->setAccessibleName(QStringLiteral("Folder path"));
    FPath->setPlaceholderText(QStringLiteral("Type a folder's path or choose one with \"...\""));
    FBrowse = DialogButton(QStringLiteral("..."), "ButtonBrowse", this);
    FBrowse->setAccessibleName(QStringLiteral("Choose a folder"));
    FBrowse->setToolTip(QStringLiteral("Choose a folder"));
    FBrowse->setFixedWidth(FPath->sizeHint().height() + 8);
    FReplace = DialogButton(QStringLiteral("Replace"), "ButtonReplace", this);
    FAdd = DialogButton(QStringLiteral("Add"), "ButtonAdd", this);
    FDelete = DialogButton(QStringLiteral("Delete"), "ButtonDelete", this);
    FDefaults = DialogButton(QStringLiteral("Defaults"), "ButtonDefaults", this);
    FOk = DialogButton(QStringLiteral("OK"), "ButtonOK", this);
    FApply = DialogButton(QStringLiteral("Apply"), "ButtonApply", this);
    FCancel = DialogButton(QStringLiteral("Cancel"), "ButtonCancel", this);
    // "Apply" being enabled means that there are unapplied edits. CategoryChosen reads it for that
    // purpose, so enabling or disabling it elsewhere changes when the user is asked.
    for (QPushButton *B : {FReplace, FAdd, FDelete, FApply})
        B->setEnabled(false);

    auto *Explanation = new QLabel(FLook.Explanation, this);
    Explanation->setObjectName(QStringLiteral("Explanation"));
    Explanation->setFrameShape(QFrame::StyledPanel);
    Explanation->setMargin(8);

    auto *Top = new QHBoxLayout;
    auto *CategoryLabel = new QLabel(QStringLiteral("Category: "), this);
    Top->addWidget(CategoryLabel);
    Top->addWidget(FCategory, 1);
    CategoryLabel->setVisible(FLook.Categories.size() > 1);
    FCategory->setVisible(FLook.Categories.size() > 1);
    FDefaults->setVisible(FLook.HasDefaults);
    auto *PathRow = new QHBoxLayout;
    PathRow->addWidget(FPath, 1);
    PathRow->addWidget(FBrowse);
    auto *EditButtons = new QHBoxLayout;
    EditButtons->addStretch();
    for (QPushButton *B : {FReplace, FAdd, FDelete})
        EditButtons->addWidget(B);
    auto *Bottom = new QHBoxLayout;
    Bottom->addWidget(FDefaults);
    Bottom->addStretch();
    for (QPushButton *B : {FOk, FApply, FCancel})
        Bottom->addWidget(B);
    auto *Layout = new QVBoxLayout(this);
    Layout->addLayout(Top);
    Layout->addWidget(FList);
    Layout->addLayout(PathRow);
    Layout->addLayout(EditButtons);
    Layout->addWidget(Explanation);
    Layout->addLayout(Bottom);
    // The dialog takes its size from the layout and cannot be resized, so the list needs a fixed
    // size of its own.
    Layout->setSizeConstraint(QLayout::SetFixedSize);
    FList->setFixedSize(420, 220);

    FRepaint = new QTimer(this);
    FRepaint->setInterval(500);
    // The viewport is updated, not the list itself, since a scroll area paints its contents there.
    connect(FRepaint, &QTimer::timeout, FList->viewport(), qOverload<>(&QWidget::update));

    connect(FCategory, &QComboBox::currentIndexChanged, this, &TExcludeDirsForm::CategoryChosen);
    // A click on the entry that is already current sends no currentItemChanged, so this connection
    // is what brings its path back after the user has typed something else.
    connect(FList, &QListWidget::itemClicked, this, &TExcludeDirsForm::EntryClicked);
    // Covers moving through the list with the keyboard. The focus test keeps a change of the
    // current entry from overwriting the path box while the user is working elsewhere.
    connect(FList, &QListWidget::currentItemChanged, this, [this] {
        if (FList->hasFocus() && !FFilling)
            EntryClicked();
    });
    connect(FList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FFilling)
            UpdateEditButtons();
    });
    connect(FList, &QListWidget::itemChanged, this, &TExcludeDirsForm::EntryChanged);
    connect(FBrowse, &QPushButton::clicked, this, &TExcludeDirsForm::BrowseClick);
    connect(FPath, &QLineEdit::textEdited, this, [this] {
        // This must come before LoadTypedFolder, which does nothing until the completer's model
        // exists.
        StartCompletion();
        LoadTypedFolder();
        UpdateEditButtons();
    });
    // Enter in the path box adds the typed folder.
    connect(FPath, &QLineEdit::returnPressed, this, [this] {
        // Enter obeys the same rules as the button: a path already listed, a text that is no whole
        // path or the fixed category adds nothing.
        if (FAdd->isEnabled())
            AddClick();
    });
    connect(FAdd, &QPushButton::clicked, this, &TExcludeDirsForm::AddClick);
    connect(FReplace, &QPushButton::clicked, this, &TExcludeDirsForm::ReplaceClick);
    connect(FDelete, &QPushButton::clicked, this, &TExcludeDirsForm::DeleteClick);
    connect(FDefaults, &QPushButton::clicked, this, &TExcludeDirsForm::DefaultsClick);
    connect(FApply, &QPushButton::clicked, this, &TExcludeDirsForm::ApplyChecklist);
    connect(FOk, &QPushButton::clicked, this, [this] {
        ApplyChecklist();
        accept();
    });
    // Drops only what is still in the list widget. Changes already applied and defaults already
    // restored stay in the model.
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateEditButtons();
}

// Switches without asking: unapplied edits of the category shown so far are lost in the refill.
// The blocker keeps the combo box from calling CategoryChosen, which would ask about them.
void TExcludeDirsForm::SetCategory(int Category)
{
    {
        const QSignalBlocker Blocker(FCategory);
        FCategory->setCurrentIndex(Category);
    }
    FCurrent = Category;
    FillChecklist();
}

void TExcludeDirsForm::FillChecklist()
{
    FFilling = true;
    FList->clear();
    for (const QString &Entry : FModel.Entries(FCurrent))
        InsertEntry(EntryPath(Entry), EntryChecked(Entry));
    FFilling = false;
    UpdateEditButtons();
    // The list now equals the model, so nothing is left to apply.
    FApply->setEnabled(false);
}

// Replaces the current category's entries as a whole, in the order shown. It writes to FCurrent,
// so it must run before FCurrent moves to another category.
void TExcludeDirsForm::ApplyChecklist()
{
    QStringList Entries;
    for (int I = 0; I < FList->count(); ++I) {
        const QListWidgetItem *Item = FList->item(I);
        Entries.append(MakeEntry(Item->checkState() == Qt::Checked, Item->text()));
    }
    FModel.SetEntries(FCurrent, Entries);
    FApply->setEnabled(false);
}

void TExcludeDirsForm::StartCompletion()
{
    if (FPath->completer())
        return;
    // Made once the user types, so that a dialog never opened reads nothing.
    auto *Completer = new QCompleter(this);
    FFolders = new QStringListModel(Completer);
    Completer->setModel(FFolders);
    Completer->setCaseSensitivity(Qt::CaseSensitive);
    FPath->setCompleter(Completer);
}

void TExcludeDirsForm::LoadTypedFolder()
{
    // The folders of the typed path's folder complete it. They are read on a worker, since a
    // folder on a disk that does not answer must not hold the dialog, and offered once in.
    const QString Text = FPath->text();
    if (!FFolders || !Text.startsWith(QLatin1Char('/')))
        return;
    // Keeps everything up to the last slash: "/home/us" gives "/home/", and "/home/user/" gives
    // itself. Typing on within one folder therefore starts no new read.
    const QString Folder = Text.left(Text.lastIndexOf(QLatin1Char('/')) + 1);
    if (Folder == FListedFolder)
        return;
    // Set before the read starts, because the reply is compared with it to tell whether it is
    // still wanted. The old suggestions are cleared since they belong to another folder.
    FListedFolder = Folder;
    FFolders->setStringList({});
    // The first function runs on the worker and uses only its own copy of Folder, never the
    // dialog's widgets or members. The second one receives its result and may touch them.
    FFolderReader.Run<QStringList>(
        [Folder] {
            QStringList Paths;
            for (const TFolderEntry &Entry : ListFolder(Folder).Entries)
                if (Entry.IsFolder)
                    Paths << Folder + Entry.Name;
            return Paths;
        },
        [this, Folder](QStringList Paths) {
            if (Folder != FListedFolder || !FPath->completer())
                return; // typed on meanwhile
            FFolders->setStringList(Paths);
            if (FPath->hasFocus()) {
                // The names arrive after the keystroke that asked for them, so the popup has to be
                // opened here with the text as it is now.
                FPath->completer()->setCompletionPrefix(FPath->text());
                FPath->completer()->complete();
            }
        });
}

QString TExcludeDirsForm::TypedPath() const
{
    // "~/Music" becomes the home folder plus "/Music", while "~name/x" is not expanded and so
    // yields an empty string below.
    QString Text = QString(FPath->text()).remove(QLatin1Char(';')).trimmed();
    if (Text == QLatin1String("~") || Text.startsWith(QLatin1String("~/")))
        Text = QDir::homePath() + Text.mid(1);
    // Only whole paths: a folder relative to nothing is no folder.
    if (!Text.startsWith(QLatin1Char('/')))
        return QString();
    // Cleaning gives one spelling per folder, so that comparing texts finds duplicates:
    // "/data/../Music/" becomes "/Music". Entries of the fixed category keep their spelling.
    return FCurrent == FLook.FixedCategory ? Text : QDir::cleanPath(Text);
}

// Must be called after each change of the path box by code, since QLineEdit sends textEdited only
// for the user's own edits. It leaves "Apply" alone.
void TExcludeDirsForm::UpdateEditButtons()
{
    FBrowse->setEnabled(FCurrent != FLook.FixedCategory);
    // The system category is only checked and unchecked; the others take typed paths.
    FPath->setReadOnly(FCurrent == FLook.FixedCategory);
    if (TypedPath().isEmpty() || FCurrent == FLook.FixedCategory) {
        for (QPushButton *B : {FReplace, FAdd, FDelete})
            B->setEnabled(false);
        return;
    }
    // With "/a" listed and selected, the text "/a" allows only "Delete". Changing it to "/ab",
    // which is not listed, allows "Replace" and "Add" as well.
    const bool Listed = TextAlreadyListed();
    const bool Selected = SelectedItem() != nullptr;
    FReplace->setEnabled(!Listed && Selected);
    FAdd->setEnabled(!Listed);
    FDelete->setEnabled(Selected);
}

void TExcludeDirsForm::showEvent(QShowEvent *Event)
{
    FRepaint->start();
    QDialog::showEvent(Event);
}

void TExcludeDirsForm::hideEvent(QHideEvent *Event)
{
    FRepaint->stop();
    QDialog::hideEvent(Event);
}

bool TExcludeDirsForm::TextAlreadyListed() const
{
    // Paths are compared as spelled: "Music" is not "music".
    const QString Text = TypedPath();
    for (int I = 0; I < FList->count(); ++I)
        if (FList->item(I)->text() == Text)
            return true;
    return false;
}

QListWidgetItem *TExcludeDirsForm::SelectedItem() const
{
    const QList<QListWidgetItem *> Selected = FList->selectedItems();
    return Selected.isEmpty() ? nullptr : Selected.first();
}

// Walks to the first entry that sorts after Path, so the list must already be sorted: "/b" goes
// between "/A" and "/c", at row 1. It does not look for duplicates; "Add" and "Replace" are
// disabled for a listed path instead.
QListWidgetItem *TExcludeDirsForm::InsertEntry(const QString &Path, bool Checked)
{
    int Row = 0;
    while (Row < FList->count() && !TextLess(Path, FList->item(Row)->text(), Qt::CaseSensitive))
        ++Row;
    auto *Item = new QListWidgetItem(Path);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    // Set before the item joins the list, so it sends no itemChanged.
    Item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    FList->insertItem(Row, Item);
    return Item;
}

QListWidgetItem *TExcludeDirsForm::SelectEntry(const QString &Path)
{
    for (int I = 0; I < FList->count(); ++I) {
        if (FList->item(I)->text() == Path) {
            FList->setCurrentRow(I);
            FList->scrollToItem(FList->item(I));
            return FList->item(I);
        }
    }
    return nullptr;
}

void TExcludeDirsForm::EntryClicked()
{
    if (QListWidgetItem *Item = FList->currentItem())
        FPath->setText(Item->text());
    UpdateEditButtons();
}

// Any change by the user counts as an edit, even one that sets a check mark back to what it was.
void TExcludeDirsForm::EntryChanged()
{
    if (FFilling)
        return;
    UpdateEditButtons();
    FApply->setEnabled(true);
}

void TExcludeDirsForm::BrowseClick()
{
    // At the typed folder when it is one (asked away from the window), else in the home folder.
    QString Start = TypedPath();
    const auto IsFolder = [](const QString &Path) { return StatPath(Path).IsDirectory; };
    if (Start.isEmpty() || !AskAboutPaths({Start}, IsFolder, false, StartFolderWaitMs).front())
        Start = QDir::homePath();
    // The chosen folder only lands in the path box; "Add" or "Replace" still has to put it in the
    // list. An empty answer leaves the box as it was.
    const QString Chosen = FDialogs.BrowseForFolder(FLook.PickerTitle, Start, false);
    if (Chosen.isEmpty())
        return;
    FPath->setText(Chosen);
    UpdateEditButtons();
}

void TExcludeDirsForm::AddClick()
{
    const QString Path = TypedPath();
    if (Path.isEmpty())
        return;
    // Shows the path as it will be listed, for example with "~" expanded.
    FPath->setText(Path);
    FFilling = true;
    InsertEntry(Path, false);
    if (QListWidgetItem *Item = SelectEntry(Path))
        Item->setCheckState(Qt::Checked);
    FFilling = false;
    UpdateEditButtons();
    FApply->setEnabled(true);
}

// Removes the selected entry and inserts the new path at its own sorted place, keeping the check
// mark. Replacing a checked "/b" with "/z" in "/a", "/b", "/c" gives "/a", "/c", "/z", with "/z"
// checked and selected.
void TExcludeDirsForm::ReplaceClick()
{
    QListWidgetItem *Selected = SelectedItem();
    const QString Path = TypedPath();
    if (!Selected || Path.isEmpty())
        return;
    FPath->setText(Path);
    // Read before the item is deleted below. takeItem hands over ownership, so the item has to be
    // deleted by hand.
    const bool Checked = Selected->checkState() == Qt::Checked;
    FFilling = true;
    delete FList->takeItem(FList->row(Selected));
    InsertEntry(Path, Checked);
    SelectEntry(Path);
    FFilling = false;
    UpdateEditButtons();
    FApply->setEnabled(true);
}

void TExcludeDirsForm::DeleteClick()
{
    QListWidgetItem *Selected = SelectedItem();
    if (!Selected)
        return;
    FFilling = true;
    delete FList->takeItem(FList->row(Selected));
    // Without this a neighbour could become the current entry, and a second press of "Delete"
    // would remove it. The path box keeps the deleted path, so "Add" can bring it back.
    FList->clearSelection();
    FList->setCurrentRow(-1);
    FFilling = false;
    UpdateEditButtons();
    FApply->setEnabled(true);
}

void TExcludeDirsForm::DefaultsClick()
{
    const QString Question = FillPlaceholders(QStringLiteral("Restore '%s' exclusions to installation defaults?"),
                                              {FCategory->currentText()});
    if (AskQuestion(FDialogs, Question, nbYes | nbCancel) != nrYes)
        return;
    // Acts on the model at once, without "Apply", and the refill discards unapplied edits.
    // "Cancel" does not undo it.
    FModel.RestoreDefaults(FCurrent);
    FillChecklist();
}

// While this runs the combo box already shows the new category, but FCurrent still names the old
// one. That is why "Yes" saves to the right category, and why any answer other than "Yes" or "No"
// can put the combo box back. "No" loses the edits when the list is refilled.
void TExcludeDirsForm::CategoryChosen(int Index)
{
    if (Index < 0 || Index == FCurrent)
        return;
    if (FApply->isEnabled()) {
        const int Reply = AskQuestion(FDialogs, QStringLiteral("List has been modified. Apply changes?"),
                              nbYes | nbNo | nbCancel);
        if (Reply == nrYes) {
            ApplyChecklist();
        } else if (Reply != nrNo) {
            const QSignalBlocker Blocker(FCategory);
            FCategory->setCurrentIndex(FCurrent);
            return;
        }
    }
    FCurrent = Index;
    FillChecklist();
    UpdateEditButtons();
    FApply->setEnabled(false);
}

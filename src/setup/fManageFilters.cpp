/*
 * Edits one category of file masks at a time, with the list widget as the working copy. The edit
 * buttons change that list and enable "Apply"; ApplyFilterList writes it whole to TFilterMasks and
 * disables the button again. The enabled state of "Apply" is therefore the record of unapplied
 * changes, and showEvent and CategoryChosen decide by it whether to reload or to ask. FCurrent
 * names the category the list belongs to and follows the combo box only after that question is
 * settled.
 */
#include "fManageFilters.h"

#include "clDialogs.h"
#include "clFilterMasks.h"
#include "clTextLists.h"
#include "utsMessages.h"
#include "wSetupDialogParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString WithoutSemicolons(QString Text)
{
    return Text.remove(QLatin1Char(';'));
}

} // namespace

TFilterSettingsForm::TFilterSettingsForm(TFilterMasks &Masks, TDialogs &Dialogs, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FMasks(Masks), FDialogs(Dialogs)
{
    setObjectName(QStringLiteral("FilterSettingsForm"));
    setWindowTitle(QStringLiteral("Filter Settings"));
    setModal(true);

    FCategory = new QComboBox(this);
    FCategory->setObjectName(QStringLiteral("FilterCategory"));
    for (int C = 0; C < FilterCategoryCount; ++C)
        FCategory->addItem(QLatin1String(FilterCategoryInfo(C).DialogName));
    // The index is set before the signals are connected, so CategoryChosen doesn't run here. The
    // list stays empty until showEvent fills it.
    FCategory->setCurrentIndex(fcCustom);
    FCurrent = fcCustom;
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("FilterList"));
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setAccessibleName(QStringLiteral("File masks"));
    FCategory->setAccessibleName(QStringLiteral("Category"));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("FilterEdit"));
    FEdit->setAccessibleName(QStringLiteral("File mask"));
    FEdit->installEventFilter(this);
    FReplace = DialogButton(QStringLiteral("Replace"), "ButtonReplace", this);
    FAdd = DialogButton(QStringLiteral("Add"), "ButtonAdd", this);
    FDelete = DialogButton(QStringLiteral("Delete"), "ButtonDelete", this);
    FDefaults = DialogButton(QStringLiteral("Defaults"), "ButtonDefaults", this);
    FOk = DialogButton(QStringLiteral("OK"), "ButtonOK", this);
    FApply = DialogButton(QStringLiteral("Apply"), "ButtonApply", this);
    FCancel = DialogButton(QStringLiteral("Cancel"), "ButtonCancel", this);
    // With "Apply" disabled, the first showEvent takes the list as unchanged and loads the masks.
    for (QPushButton *B : {FReplace, FAdd, FDelete, FApply})
        B->setEnabled(false);

    auto *Top = new QHBoxLayout;
    Top->addWidget(new QLabel(QStringLiteral("Category: "), this));
    Top->addWidget(FCategory, 1);
    auto *Edit = new QHBoxLayout;
    Edit->addWidget(FEdit, 1);
    auto *EditButtons = new QVBoxLayout;
    for (QPushButton *B : {FReplace, FAdd, FDelete})
        EditButtons->addWidget(B);
    EditButtons->addStretch();
    auto *Middle = new QGridLayout;
    Middle->addWidget(FList, 0, 0);
    Middle->addLayout(EditButtons, 0, 1, 2, 1);
    Middle->addLayout(Edit, 1, 0);
    auto *Bottom = new QHBoxLayout;
    Bottom->addWidget(FDefaults);
    Bottom->addStretch();
    for (QPushButton *B : {FOk, FApply, FCancel})
        Bottom->addWidget(B);
    auto *Layout = new QVBoxLayout(this);
    Layout->addLayout(Top);
    Layout->addLayout(Middle);
    Layout->addLayout(Bottom);
    Layout->setSizeConstraint(QLayout::SetFixedSize);
    FList->setFixedSize(260, 240);

    connect(FCategory, &QComboBox::currentIndexChanged, this, &TFilterSettingsForm::CategoryChosen);
    connect(FList, &QListWidget::itemClicked, this, &TFilterSettingsForm::MaskClicked);
    // Moving through the list with the keyboard works as a click.
    connect(FList, &QListWidget::currentItemChanged, this, [this] {
        // Code moves the current row as well, for example in SelectMask. Without the focus test,
        // such a move would overwrite the typed text while the user is in another control.
        if (FList->hasFocus())
            MaskClicked();
    });
    connect(FList, &QListWidget::itemSelectionChanged, this, &TFilterSettingsForm::UpdateEditButtons);
    connect(FEdit, &QLineEdit::textChanged, this, &TFilterSettingsForm::UpdateEditButtons);
    connect(FAdd, &QPushButton::clicked, this, &TFilterSettingsForm::AddClick);
    connect(FReplace, &QPushButton::clicked, this, &TFilterSettingsForm::ReplaceClick);
    connect(FDelete, &QPushButton::clicked, this, &TFilterSettingsForm::DeleteClick);
    connect(FDefaults, &QPushButton::clicked, this, &TFilterSettingsForm::DefaultsClick);
    connect(FApply, &QPushButton::clicked, this, &TFilterSettingsForm::ApplyFilterList);
    connect(FOk, &QPushButton::clicked, this, [this] {
        ApplyFilterList();
        accept();
    });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Sorts its own list of masks before showing it, because InsertMask finds a row by walking a
// sorted list. The edit box keeps its text while the selection is lost, so callers run
// UpdateEditButtons afterwards.
void TFilterSettingsForm::ShowFilterCategory(bool Defaults)
{
    QStringList Masks = Defaults ? FilterDefaults(FCurrent) : FMasks.Masks(FCurrent);
    SortTextList(Masks);
    FList->clear();
    FList->addItems(Masks);
}

// Stores under FCurrent, not under the combo box's index: during a category switch the box already
// shows the new category while the list still holds the old one.
void TFilterSettingsForm::ApplyFilterList()
{
    FApply->setEnabled(false);
    FMasks.SetMasks(FCurrent, ListedMasks());
}

// An empty text disables all three buttons, even with a row selected. With "*.txt" listed and
// selected, typing "*.TXT" leaves only "Delete" enabled; typing "*.log", if not listed, enables
// all three. "Delete" depends on the selected row, not on the text.
void TFilterSettingsForm::UpdateEditButtons()
{
    if (FEdit->text().isEmpty()) {
        for (QPushButton *B : {FReplace, FAdd, FDelete})
            B->setEnabled(false);
        return;
    }
    const bool Listed = TextAlreadyListed();
    const bool Selected = HasSelection();
    FReplace->setEnabled(!Listed && Selected);
    FAdd->setEnabled(!Listed);
    FDelete->setEnabled(Selected);
}

// Accepting, rejecting and closing the window all end here, so changes not applied by then are
// dropped.
void TFilterSettingsForm::done(int Result)
{
    // The next opening loads the lists afresh.
    FApply->setEnabled(false);
    QDialog::done(Result);
}

void TFilterSettingsForm::showEvent(QShowEvent *Event)
{
    // A show event also comes when a minimised window is restored. If changes are pending then,
    // the reload is skipped, as it would discard them.
    if (!FApply->isEnabled()) {
        FMasks.LoadFilterMasks();
        FCurrent = FCategory->currentIndex();
        ShowFilterCategory(false);
        UpdateEditButtons();
    }
    QDialog::showEvent(Event);
}

bool TFilterSettingsForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // By the time the key is released, the edit box has taken the character in, so the semicolon
    // is found in the text.
    if (Watched == FEdit && Event->type() == QEvent::KeyRelease && FEdit->text().contains(QLatin1Char(';'))) {
        const int Cursor = FEdit->cursorPosition();
        const int Before = int(FEdit->text().left(Cursor).count(QLatin1Char(';')));
        FEdit->setText(WithoutSemicolons(FEdit->text()));
        // setText() moves the cursor to the end, so it is put back, less the semicolons removed
        // before it. In "*.a;b" with the cursor at 4, one was before it: the text becomes "*.ab"
        // and the cursor 3.
        FEdit->setCursorPosition(Cursor - Before);
        UpdateEditButtons();
    }
    return QDialog::eventFilter(Watched, Event);
}

QStringList TFilterSettingsForm::ListedMasks() const
{
    QStringList Masks;
    for (int I = 0; I < FList->count(); ++I)
        Masks.append(FList->item(I)->text());
    return Masks;
}

// Ignores case and semicolons. The text changes before the key release that strips it, so "*.TXT;"
// must already count as the listed "*.txt".
bool TFilterSettingsForm::TextAlreadyListed() const
{
    const QString Text = WithoutSemicolons(FEdit->text()).toLower();
    for (int I = 0; I < FList->count(); ++I)
        if (FList->item(I)->text().toLower() == Text)
            return true;
    return false;
}

bool TFilterSettingsForm::HasSelection() const
{
    return !FList->selectedItems().isEmpty();
}

// Mask must be in lower case, since only the list's side is folded here. The first match becomes
// the current row; with no match the selection stays as it is.
void TFilterSettingsForm::SelectMask(const QString &Mask)
{
    for (int I = 0; I < FList->count(); ++I) {
        if (FList->item(I)->text().toLower() == Mask) {
            FList->setCurrentRow(I);
            FList->scrollToItem(FList->item(I));
            return;
        }
    }
}

// Needs a list in TextLess order. The walk stops at the first row that sorts after Mask, so an
// equal entry would go behind the present one and the largest goes to the end. Duplicates aren't
// checked here.
void TFilterSettingsForm::InsertMask(const QString &Mask)
{
    int Row = 0;
    while (Row < FList->count() && !TextLess(Mask, FList->item(Row)->text()))
        ++Row;
    FList->insertItem(Row, Mask);
}

void TFilterSettingsForm::MaskClicked()
{
    if (QListWidgetItem *Item = FList->currentItem())
        FEdit->setText(Item->text());
    UpdateEditButtons();
}

// Masks are added in lower case, as SelectMask expects. The duplicate check lies in
// UpdateEditButtons, which disables "Add" for a listed text.
void TFilterSettingsForm::AddClick()
{
    const QString Mask = FEdit->text().toLower();
    InsertMask(Mask);
    SelectMask(Mask);
    UpdateEditButtons();
    FApply->setEnabled(true);
}

void TFilterSettingsForm::ReplaceClick()
{
    const QList<QListWidgetItem *> Selected = FList->selectedItems();
    if (Selected.isEmpty())
        return;
    // The text is read before the row is taken out: removal can change the current row, and with
    // the focus in the list MaskClicked would then put another mask into the edit box.
    const QString Mask = FEdit->text().toLower();
    // takeItem() hands the item over to the caller, so it must be deleted here. The new mask goes
    // to its sorted place, which may be another row.
    delete FList->takeItem(FList->row(Selected.first()));
    InsertMask(Mask);
    SelectMask(Mask);
    UpdateEditButtons();
    FApply->setEnabled(true);
}

void TFilterSettingsForm::DeleteClick()
{
    const QList<QListWidgetItem *> Selected = FList->selectedItems();
    if (Selected.isEmpty())
        return;
    delete FList->takeItem(FList->row(Selected.first()));
    // Removing a row can make a neighbour current. Clearing both selection and current row keeps a
    // second "Delete" from removing that neighbour.
    FList->clearSelection();
    FList->setCurrentRow(-1);
    UpdateEditButtons();
    FApply->setEnabled(true);
}

// Once confirmed, the defaults are applied at once, so "Cancel" no longer undoes them. They also
// replace any pending edits of this category.
void TFilterSettingsForm::DefaultsClick()
{
    const QString Question = FillPlaceholders(QStringLiteral("Restore %s filters to installation defaults?"),
                                              {FCategory->currentText()});
    if (AskQuestion(FDialogs, Question, nbYes | nbCancel) != nrYes)
        return;
    ShowFilterCategory(true);
    ApplyFilterList();
    UpdateEditButtons();
}

void TFilterSettingsForm::CategoryChosen(int Index)
{
    // The combo box reports -1 when it has no current entry.
    if (Index < 0 || Index == FCurrent)
        return;
    if (FApply->isEnabled()) {
        const QString Question = FillPlaceholders(QStringLiteral("Save changes to '%s' filters?"),
                                                  {QLatin1String(FilterCategoryInfo(FCurrent).DialogName)});
        const int Reply = AskQuestion(FDialogs, Question, nbYes | nbNo | nbCancel);
        // "Yes" stores the list while FCurrent still names the old category. "No" goes on, and the
        // refill below drops the edits. Any other reply puts the combo box back, with its signal
        // blocked, and keeps the edits.
        if (Reply == nrYes) {
            ApplyFilterList();
        } else if (Reply != nrNo) {
            const QSignalBlocker Blocker(FCategory);
            FCategory->setCurrentIndex(FCurrent);
            return;
        }
    }
    FCurrent = Index;
    // After "No" the button is still enabled, and the new category would otherwise seem to have
    // changes.
    FApply->setEnabled(false);
    ShowFilterCategory(false);
    UpdateEditButtons();
}

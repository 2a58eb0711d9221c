#pragma once

// The "Filter Settings" dialog: edits the mask lists of the six file-type categories. Edits
// stay in the dialog's list until applied ("Apply", "OK", a confirmed category switch or
// "Defaults"); applying replaces the category's list in TFilterMasks.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDialogs;
class TFilterMasks;

class TFilterSettingsForm : public QDialog
{
    Q_OBJECT
public:
    // Masks and Dialogs must outlive the dialog. Masks are loaded before it is shown.
    TFilterSettingsForm(TFilterMasks &Masks, TDialogs &Dialogs, QWidget *Parent = nullptr);

    int CurrentFilterCategory() const { return FCurrent; }

    QComboBox *CategoryBox() const { return FCategory; }
    QListWidget *MaskList() const { return FList; }
    QLineEdit *MaskEdit() const { return FEdit; }
    QPushButton *ReplaceButton() const { return FReplace; }
    QPushButton *AddButton() const { return FAdd; }
    QPushButton *DeleteButton() const { return FDelete; }
    QPushButton *DefaultsButton() const { return FDefaults; }
    QPushButton *OkButton() const { return FOk; }
    QPushButton *ApplyButton() const { return FApply; }
    QPushButton *CancelButton() const { return FCancel; }

    // Fills the list with the current category's masks, or with its installation defaults.
    void ShowFilterCategory(bool Defaults);
    // Puts the list's masks into the current category and disables "Apply".
    void ApplyFilterList();
    void UpdateEditButtons();

public slots:
    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QStringList ListedMasks() const;
    bool TextAlreadyListed() const;
    bool HasSelection() const;
    void SelectMask(const QString &Mask);
    void InsertMask(const QString &Mask);
    void MaskClicked();
    void AddClick();
    void ReplaceClick();
    void DeleteClick();
    void DefaultsClick();
    void CategoryChosen(int Index);

    TFilterMasks &FMasks;
    TDialogs &FDialogs;
    int FCurrent = 0;
    QComboBox *FCategory = nullptr;
    QListWidget *FList = nullptr;
    QLineEdit *FEdit = nullptr;
    QPushButton *FReplace = nullptr;
    QPushButton *FAdd = nullptr;
    QPushButton *FDelete = nullptr;
    QPushButton *FDefaults = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FApply = nullptr;
    QPushButton *FCancel = nullptr;
};

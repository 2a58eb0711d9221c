#pragma once

// The "Exclude Directories" dialog: shows one category of excluded directories as a check
// list. Changes stay in the check list until applied ("Apply", "OK" or a confirmed category
// switch); the system category can only be checked, unchecked and restored to its defaults.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class TDialogs;
class TExcludeDirs;

class TExcludeDirsForm : public QDialog
{
    Q_OBJECT
public:
    // Model and Dialogs must outlive the dialog.
    TExcludeDirsForm(TExcludeDirs &Model, TDialogs &Dialogs, QWidget *Parent = nullptr);

    // Chooses the category shown (TExcludeCategory) and fills the check list from it.
    void SetCategory(int Category);
    int CurrentCategory() const { return FCurrent; }

    QComboBox *ItemSelection() const { return FCategory; }
    QListWidget *CheckList() const { return FList; }
    QLineEdit *PathEdit() const { return FPath; }
    QPushButton *BrowseButton() const { return FBrowse; }
    QPushButton *ReplaceButton() const { return FReplace; }
    QPushButton *AddButton() const { return FAdd; }
    QPushButton *DeleteButton() const { return FDelete; }
    QPushButton *DefaultsButton() const { return FDefaults; }
    QPushButton *OkButton() const { return FOk; }
    QPushButton *ApplyButton() const { return FApply; }
    QPushButton *CancelButton() const { return FCancel; }
    // Repaints the check list every 500 ms while the dialog is visible.
    const QTimer *RepaintTimer() const { return FRepaint; }

    void FillChecklist();
    void ApplyChecklist();
    void UpdateEditButtons();

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    bool TextAlreadyListed() const;
    QListWidgetItem *SelectedItem() const;
    QListWidgetItem *InsertEntry(const QString &Path, bool Checked);
    QListWidgetItem *SelectEntry(const QString &Path);
    void EntryClicked();
    void EntryChanged();
    void BrowseClick();
    void AddClick();
    void ReplaceClick();
    void DeleteClick();
    void DefaultsClick();
    void CategoryChosen(int Index);

    TExcludeDirs &FModel;
    TDialogs &FDialogs;
    int FCurrent = 0;
    bool FFilling = false; // the check list is being changed by code
    QComboBox *FCategory = nullptr;
    QListWidget *FList = nullptr;
    QLineEdit *FPath = nullptr;
    QPushButton *FBrowse = nullptr;
    QPushButton *FReplace = nullptr;
    QPushButton *FAdd = nullptr;
    QPushButton *FDelete = nullptr;
    QPushButton *FDefaults = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FApply = nullptr;
    QPushButton *FCancel = nullptr;
    QTimer *FRepaint = nullptr;
};

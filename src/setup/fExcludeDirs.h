#pragma once

// The "Exclude Directories" dialog: shows one category of excluded directories as a check
// list. Changes stay in the check list until applied ("Apply", "OK" or a confirmed category
// switch); the system category can only be checked, unchecked and restored to its defaults.
// The same dialog edits other folder lists (the protected folders) given their own texts.

#include "plBackground.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QStringListModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class TDialogs;
class TExcludeDirs;
class TFolderLists;

// What tells one folder-list dialog from another.
struct TFolderListLook
{
    QString ObjectName;
    QString Title;
    QStringList Categories; // with only one, the category row is hidden
    QString ListName;       // the check list's object name
    QString ListHint;
    QString Explanation;
    QString PickerTitle;
    int FixedCategory = -1; // a category whose entries can only be checked and unchecked
    bool HasDefaults = true;
};

class TExcludeDirsForm : public QDialog
{
    Q_OBJECT
public:
    // Model and Dialogs must outlive the dialog.
    TExcludeDirsForm(TExcludeDirs &Model, TDialogs &Dialogs, QWidget *Parent = nullptr);
    // Another folder list, shown with Look. Lists and Dialogs must outlive the dialog.
    TExcludeDirsForm(TFolderLists &Lists, const TFolderListLook &Look, TDialogs &Dialogs,
                     QWidget *Parent = nullptr);
    ~TExcludeDirsForm() override;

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
    // Edits *Lists, or Owned when Lists is none.
    TExcludeDirsForm(TFolderLists *Lists, std::unique_ptr<TFolderLists> Owned, const TFolderListLook &Look,
                     TDialogs &Dialogs, QWidget *Parent);
    bool TextAlreadyListed() const;
    // The path box's folder: "~" stands for the home folder, ';' is dropped, and a text that
    // is not a whole path gives none.
    QString TypedPath() const;
    // Completes typed paths with the folders on disk.
    void StartCompletion();
    void LoadTypedFolder();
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

    std::unique_ptr<TFolderLists> FOwnedLists;
    TFolderLists &FModel;
    TFolderListLook FLook;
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
    QStringListModel *FFolders = nullptr; // the folders that complete typed paths, once typing began
    QString FListedFolder;                 // the folder they are of, ending in "/"
    TBackgroundRelay FFolderReader{this};
};

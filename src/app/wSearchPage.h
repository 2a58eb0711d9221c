#pragma once

#include "clExcludeDirs.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeView;
class SettingsStore;
class TDialogs;
class TExcludeDirsForm;
class TFilterMasks;
class TFilterSettingsForm;
class TProtectDirs;
class TResultsModel;

// The Search page: the scan area on the left, the search settings on the right, and the
// "Start Search" button. Controls carry the names under which their state is stored.
//
// The settings panel turns its controls into the fields of a search request: the mask list,
// the excluded directories and the two size limits. Its lists and dialogs work once the
// program has handed in the settings store and the dialogs (SetServices).
class TSearchPage : public QWidget
{
    Q_OBJECT
public:
    explicit TSearchPage(QWidget *Parent = nullptr);
    ~TSearchPage() override;

    QTreeView *ScanTree() const { return FScanTree; }
    QPushButton *StartSearchButton() const { return FStartSearch; }

    // Creates the mask lists, the excluded directories (read from Store now) and the filter
    // and exclusion dialogs, and enables the "Manage" buttons. Call once, at start-up;
    // Store and Dialogs must outlive the page.
    void SetServices(SettingsStore &Store, TDialogs &Dialogs,
                     TSystemDirSources Sources = TSystemDirSources::Current());

    // Keeps the protected folders of Results current from now on: the checked entries of the
    // protected list while "Protect files in these folders" is checked, else none.
    void ProtectResults(TResultsModel &Results);
    QStringList ProtectedFolders() const;

    // For the search request, read at the start of every search (after SetServices).
    QStringList BuildMaskList();
    QStringList BuildActiveExclusions();
    qint64 MinSize() const;
    qint64 MaxSize() const;
    bool FollowFolderLinks() const;

    // Writes the mask lists loaded in this run; called when the main window goes.
    bool StoreFilterMasks();

    TFilterMasks *FilterMasks() const { return FFilterMasks.get(); }
    TExcludeDirs *ExcludeDirs() const { return FExcludeDirs.get(); }
    TFilterSettingsForm *FilterSettingsForm() const { return FFilterForm; }
    TExcludeDirsForm *ExcludeDirsForm() const { return FExcludeForm; }
    TProtectDirs *ProtectDirs() const { return FProtectDirs.get(); }
    TExcludeDirsForm *ProtectDirsForm() const { return FProtectForm; }

private:
    QWidget *BuildSettingsPanel();
    void AddSizeRow(QGridLayout *Grid, int Row, const char *Check, const QString &Caption,
                    const char *Spin, int Value, const char *Combo, int Unit, QWidget *Parent);
    void SetFilterPanelEnabled(bool Enabled);
    void ManageFilters();
    void ManageExcludeDirs(int Category);
    void ManageProtectDirs();
    void ApplyProtection();
    qint64 SizeLimit(int Row) const;

    QTreeView *FScanTree = nullptr;
    QPushButton *FStartSearch = nullptr;

    QRadioButton *FUseFilter = nullptr;
    QCheckBox *FFilterChecks[6] = {};
    QPushButton *FManageFilters = nullptr;
    bool FFilterPanelSet = false; // a file-type radio button has been chosen in this run
    QCheckBox *FSizeChecks[2] = {};
    QSpinBox *FSizeSpins[2] = {};
    QComboBox *FSizeUnits[2] = {};
    QCheckBox *FIgnoreSysDirs = nullptr;
    QCheckBox *FIgnoreCustomDirs = nullptr;
    QPushButton *FManageSysDirs = nullptr;
    QPushButton *FManageCustomDirs = nullptr;
    QCheckBox *FProtectDirsCheck = nullptr;
    QPushButton *FManageProtectDirs = nullptr;
    QCheckBox *FFollowLinks = nullptr;

    std::unique_ptr<TFilterMasks> FFilterMasks;
    std::unique_ptr<TExcludeDirs> FExcludeDirs;
    TFilterSettingsForm *FFilterForm = nullptr;
    TExcludeDirsForm *FExcludeForm = nullptr;
    std::unique_ptr<TProtectDirs> FProtectDirs;
    TExcludeDirsForm *FProtectForm = nullptr;
    TResultsModel *FProtectedResults = nullptr;
};

#pragma once

#include <QMenu>

// The results tree's context menu `Menu_ResultsRMB`. Items carry object names; the main
// window connects them and prepares the menu each time it opens (Prepare).
class TResultsMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TResultsMenu(QWidget *Parent = nullptr);

    QAction *Item(const char *Name) const;
    QMenu *FileOptions() const { return FFileOptions; }
    QMenu *GroupOptions() const { return FGroupOptions; }
    // Enables the submenus for what is focused and shows the two settings' states.
    void Prepare(bool FileFocused, bool GroupFocused, bool ProtectLast, bool AutoHide);

private:
    QAction *Add(QMenu *Menu, const char *Name, const QString &Caption, const QKeySequence &Key = {});

    QMenu *FFileOptions = nullptr;
    QMenu *FGroupOptions = nullptr;
};

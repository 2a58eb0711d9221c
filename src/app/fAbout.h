#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;

// The About window: name, version, copyright and links to the help, the web site, support,
// updates and the licence agreement. Created once; its texts are set at the first showing.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    using TOpener = std::function<void(const QString &)>;

    explicit TAboutForm(QWidget *Parent = nullptr);

    // What the help and update links do (the main window's commands).
    std::function<void()> OnOpenHelp;
    std::function<void()> OnOpenUpdatePage;
    // Opens a web address or a file; the desktop's default application unless replaced.
    TOpener OpenTarget;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    QLabel *AddLink(const QString &Name, const QString &Text, QWidget *Parent, const std::function<void()> &Action);

    QStringList FTemplates; // the title, version and copyright lines; index 2 is unused
    QLabel *FTitle = nullptr;
    QLabel *FVersion = nullptr;
    QLabel *FCopy = nullptr;
    bool FActivated = false;
};

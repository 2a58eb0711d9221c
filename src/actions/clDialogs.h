#pragma once

// Every question and report of the program goes through TDialogs: the main window hands in
// the real dialogs (TWidgetDialogs), tests hand in scripted answers.

#include <QFlags>
#include <QString>
#include <QStringList>

#include <optional>

// The small icon in a notice's footer.
enum TNoticeIcon
{
    niNone,
    niWarning,
    niQuestion,
    niError,
    niInformation,
    niShield
};

// The standard buttons a notice can offer.
enum TNoticeButton
{
    nbOK = 0x01,
    nbYes = 0x02,
    nbNo = 0x04,
    nbCancel = 0x08,
    nbRetry = 0x10,
    nbClose = 0x20
};
Q_DECLARE_FLAGS(TNoticeButtons, TNoticeButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(TNoticeButtons)

// What showing a notice returns: the pressed button. Custom buttons give nrCustom, nrCustom + 1,
// ... in the order of their captions.
enum TNoticeReply
{
    nrNone = 0,
    nrOK = 1,
    nrCancel = 2,
    nrRetry = 4,
    nrYes = 6,
    nrNo = 7,
    nrClose = 8,
    nrCustom = 100
};

// The title of a window that has none of its own, such as a notice left without a title.
inline QString ProgramName() { return QStringLiteral("Paxmere"); }

// One notice, as the caller fills it; a blank Title shows as ProgramName(). VerificationChecked
// is read before showing and holds the check box's state after the notice has closed.
struct TNoticeRequest
{
    QString Title = QStringLiteral(" ");
    QString Instruction;
    QString Content;
    QString ExpandedText;
    QString CollapsedControlText = QStringLiteral("Show Additional Info");
    QString ExpandedControlText = QStringLiteral("Hide Additional Info");
    QString VerificationText;
    bool VerificationChecked = false;
    QString FooterText;
    TNoticeIcon FooterIcon = niInformation;
    TNoticeButtons Buttons = nbOK;
    QStringList CustomButtons;
};

// The answer to one notice.
struct TNoticeResult
{
    int Button = nrNone;
    bool VerificationChecked = false;
};

// Prepares Request for a new message: everything empty or default, OK only, information footer
// icon. The verification check box keeps its checked state.
void ResetNoticeDialog(TNoticeRequest &Request);

class TDialogs
{
public:
    virtual ~TDialogs() = default;

    // Shows the notice modally and returns the pressed button (TNoticeReply); stores the
    // verification check box's final state in Request.VerificationChecked.
    virtual int ShowNotice(TNoticeRequest &Request) = 0;

    // The program's folder picker: file-system folders only, opening at StartFolder when that
    // is not empty. Empty when the user cancels.
    virtual QString BrowseForFolder(const QString &Title, const QString &StartFolder,
                                    bool AllowNewFolder) = 0;

    // The plain folder selection dialog (no start folder, new-folder button, typed names
    // validated). No value when the user cancels.
    virtual std::optional<QString> SelectDirectory(const QString &Title) = 0;

    // The file dialogs: open at StartFolder (their own default when empty) with ProposedName
    // filled in; Filter is "Description|*.ext" (more pairs may follow, joined by '|'), and a
    // saved name that matches none of the pairs' patterns gets the chosen pair's first
    // pattern's extension, so the extension tells which type the user chose. The save dialog never asks
    // about overwriting, the caller does. Empty when the user cancels, which is also how
    // dialogs without file dialogs answer.
    virtual QString SaveFileName(const QString & /*Title*/, const QString & /*StartFolder*/,
                                 const QString & /*ProposedName*/, const QString & /*Filter*/)
    {
        return QString();
    }
    virtual QString OpenFileName(const QString & /*Title*/, const QString & /*StartFolder*/,
                                 const QString & /*ProposedName*/, const QString & /*Filter*/)
    {
        return QString();
    }
};

// Passes every question on to the dialogs Target points at when it is asked, so that a holder
// keeps working when the dialogs are replaced. Without dialogs it answers like a user who
// cancels.
class TDialogsRelay : public TDialogs
{
public:
    explicit TDialogsRelay(TDialogs *const &Target) : FTarget(Target) {}

    int ShowNotice(TNoticeRequest &Request) override { return FTarget ? FTarget->ShowNotice(Request) : nrNone; }
    QString BrowseForFolder(const QString &Title, const QString &StartFolder, bool AllowNewFolder) override
    {
        return FTarget ? FTarget->BrowseForFolder(Title, StartFolder, AllowNewFolder) : QString();
    }
    std::optional<QString> SelectDirectory(const QString &Title) override
    {
        return FTarget ? FTarget->SelectDirectory(Title) : std::nullopt;
    }
    QString SaveFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                         const QString &Filter) override
    {
        return FTarget ? FTarget->SaveFileName(Title, StartFolder, ProposedName, Filter) : QString();
    }
    QString OpenFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                         const QString &Filter) override
    {
        return FTarget ? FTarget->OpenFileName(Title, StartFolder, ProposedName, Filter) : QString();
    }

private:
    TDialogs *const &FTarget;
};

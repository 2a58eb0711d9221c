#include "clScanArea.h"

#include "clDialogs.h"
#include "clScanAreaModel.h"
#include "plFileIO.h"

#include "clScanAreaLister.h"
#include "plReservedNames.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace {

struct TRootLists
{
    QStringList Files;
    QStringList Folders;
};

// How long the ticked items may take to answer whether they still exist.
constexpr int ExistsWaitMs = 2000;

// Which of Paths exist. A path that has not answered in time counts as there: a share that
// hangs is then read by the search's worker, which the user can stop.
std::vector<bool> PathsExist(const QStringList &Paths, std::function<bool(const QString &)> Exists)
{
    if (!Exists)
        Exists = [](const QString &P) { return StatPath(P).Exists; };
    return AskAboutPaths(Paths, Exists, true, ExistsWaitMs);
}

} // namespace

std::vector<bool> AskAboutPaths(const QStringList &Paths, const std::function<bool(const QString &)> &Question,
                                bool Unanswered, int WaitMs)
{
    std::vector<bool> Answers(size_t(Paths.size()), Unanswered);
    if (Paths.isEmpty())
        return Answers;
    QEventLoop Loop;
    TBackgroundRelay Relay(&Loop);
    Relay.Run<std::vector<bool>>(
        [Paths, Question] {
            std::vector<bool> Found;
            for (const QString &P : Paths)
                Found.push_back(Question(P));
            return Found;
        },
        [&Answers, &Loop](std::vector<bool> Found) {
            Answers = std::move(Found);
            Loop.quit();
        });
    QTimer::singleShot(WaitMs, &Loop, &QEventLoop::quit);
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
    return Answers;
}

namespace {

struct TCandidate
{
    QString Path;
    bool IsFolder;
};

void CollectNode(const TScanNode &Node, bool NetworkExpanded, std::vector<TCandidate> &Lists, bool Descended = false)
{
    if ((Node.Kind == skNetwork || Node.InNetwork) && !NetworkExpanded)
        return;
    if (Node.Kind == skRecycleBin)
        return;
    // A drive's trash folder ticked along with its drive is left out, as the search leaves it
    // out below a ticked folder.
    if (Descended && Node.IsFolder
        && IsTrashFolderName(QStringView(Node.Path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty))))
        return;
    if (Node.HasCheckBox) {
        if (Node.Check == Qt::Checked) {
            Lists.push_back({Node.Path, Node.IsFolder}); // taken whole
            return;
        }
        if (Node.Check == Qt::Unchecked)
            return;
    }
    if (!Node.CanDescend())
        return;
    for (const auto &Child : Node.Children)
        CollectNode(*Child, NetworkExpanded, Lists, true);
}

void ShowInvalidScanArea(TDialogs &Dialogs)
{
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = QStringLiteral("Invalid scan area");
    Request.Instruction = QStringLiteral("There are no files/folders in the selected scan area");
    Request.Content = QStringLiteral("Please select directories or files from the left tree view to begin search");
    Request.ExpandedText = QStringLiteral(
        "Note: This software by default ignores several system directories to protect your Operating System and "
        "Installed Programs. To view a list of excluded directories click 'Manage' in the right menu under "
        "'Search Settings' -> 'Exclude directories'");
    Dialogs.ShowNotice(Request);
}

void ClearChecks(TScanAreaModel &Model, TScanNode &Node)
{
    if (Node.HasCheckBox) {
        Model.SetCheckState(&Node, Qt::Unchecked); // its descendants follow
        return;
    }
    for (const auto &Child : Node.Children)
        ClearChecks(Model, *Child);
}

} // namespace

void ShowPlacesNotTicked(TDialogs &Dialogs, const QString &Instruction, const QString &Content,
                         const QStringList &Places)
{
    TNoticeRequest Request;
    ResetNoticeDialog(Request);
    Request.Title = QStringLiteral("Invalid scan area");
    Request.Instruction = Instruction;
    Request.Content = Content;
    Request.ExpandedText = Places.join(QLatin1Char('\n'));
    Dialogs.ShowNotice(Request);
}

bool CollectScanRoots(const TScanAreaModel &Model, QStringList &Roots, TDialogs &Dialogs,
                      const std::function<bool(const QString &)> &Exists)
{
    std::vector<TCandidate> Ticked;
    for (const auto &Top : Model.TopNodes())
        CollectNode(*Top, Model.NetworkExpanded(), Ticked);
    // An item deleted since it was listed has nothing to search.
    QStringList Paths;
    for (const TCandidate &C : Ticked)
        Paths << C.Path;
    const std::vector<bool> Exist = PathsExist(Paths, Exists);
    TRootLists Lists;
    for (size_t I = 0; I < Ticked.size(); ++I)
        if (Exist[I])
            (Ticked[I].IsFolder ? Lists.Folders : Lists.Files).append(Ticked[I].Path);
    Roots += Lists.Files;
    Roots += Lists.Folders;
    if (Lists.Files.isEmpty() && Lists.Folders.isEmpty()) {
        ShowInvalidScanArea(Dialogs);
        return false;
    }
    return true;
}

void ResetScanSelection(TScanAreaModel &Model)
{
    Model.RequestStartView();
    // Every mark goes, the Network's too: a share ticked while the Network was collapsed
    // would otherwise be searched again once it is expanded.
    for (const auto &Top : Model.TopNodes())
        ClearChecks(Model, *Top);
    Model.ForgetAwaitedTicks();
}

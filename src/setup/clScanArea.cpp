#include "clScanArea.h"

#include "clDialogs.h"
#include "clScanAreaModel.h"

#include <QFileInfo>

namespace {

struct TRootLists
{
    QStringList Files;
    QStringList Folders;
};

void CollectNode(const TScanNode &Node, bool NetworkExpanded, TRootLists &Lists)
{
    if ((Node.Kind == skNetwork || Node.InNetwork) && !NetworkExpanded)
        return;
    if (Node.Kind == skRecycleBin)
        return;
    if (Node.HasCheckBox) {
        if (Node.Check == Qt::Checked) {
            // Taken whole; an item deleted since it was listed has nothing to search.
            if (QFileInfo::exists(Node.Path))
                (Node.IsFolder ? Lists.Folders : Lists.Files).append(Node.Path);
            return;
        }
        if (Node.Check == Qt::Unchecked)
            return;
    }
    if (!Node.CanDescend())
        return;
    for (const auto &Child : Node.Children)
        CollectNode(*Child, NetworkExpanded, Lists);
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

bool CollectScanRoots(const TScanAreaModel &Model, QStringList &Roots, TDialogs &Dialogs)
{
    TRootLists Lists;
    for (const auto &Top : Model.TopNodes())
        CollectNode(*Top, Model.NetworkExpanded(), Lists);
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
}

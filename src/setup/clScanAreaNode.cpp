#include "clScanAreaNode.h"

#include <QDir>

namespace {

bool SamePath(const QString &A, const QString &B)
{
    return !A.isEmpty() && !B.isEmpty() && QDir::cleanPath(A) == QDir::cleanPath(B);
}

} // namespace

void InitScanNode(TScanNode &Node, const QString &DocumentsPath)
{
    const TScanNode *P = Node.Parent;
    Node.InNetwork = P && (P->Kind == skNetwork || P->InNetwork);
    Node.IsDocuments = Node.Kind == skItem && SamePath(Node.Path, DocumentsPath);

    // The documents folder is a folder like any other: it can be ticked wherever it shows.
    const bool Special = Node.Kind != skItem || Node.IsServer();
    Node.HasCheckBox = Node.Resolved && !Special;
    Node.StartsExpanded = Node.Kind == skComputer;
    // The Desktop shows only the home and documents folders, Computer and the Network; the
    // Trash is never shown.
    Node.Hidden = Node.Kind == skRecycleBin
                  || (P && P->Kind == skDesktop && !Node.IsHome && !Node.IsDocuments && Node.Kind != skComputer
                      && Node.Kind != skNetwork);

    Node.Check = Qt::Unchecked;
    if (Node.HasCheckBox) {
        for (const TScanNode *A = P; A; A = A->Parent) {
            if (A->HasCheckBox) {
                if (A->Check != Qt::PartiallyChecked)
                    Node.Check = A->Check;
                break;
            }
        }
    }
}

std::optional<Qt::CheckState> ChildrenCheckState(const TScanNode &Node)
{
    std::optional<Qt::CheckState> State;
    for (const auto &Child : Node.Children) {
        const std::optional<Qt::CheckState> S = Child->HasCheckBox ? Child->Check : ChildrenCheckState(*Child);
        if (!S)
            continue;
        if (!State)
            State = S;
        else if (*State != *S)
            return Qt::PartiallyChecked;
    }
    return State;
}

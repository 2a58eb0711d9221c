/*
 * Tests the tree of places to search: how its nodes are listed, ticked, refreshed and turned into
 * search roots. init() builds a small folder tree on disk and a model over it that reads folders
 * at once, and the tests reach nodes by name through Node(), which lists folders on the way. Ticks
 * pass down to existing children and to those created later, and up as a mixed state, and
 * CollectScanRoots reads them to build the list of roots. Tests of background reading build models
 * of their own and hold the reader threads back with a semaphore. A model has to go before the
 * folder it reads.
 */
#include "ScriptedDialogs.h"
#include "clScanArea.h"
#include "clScanAreaModel.h"
#include "plPathBytes.h"
#include "wScanAreaView.h"

#include "plMounts.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSemaphore>
#include <QTimer>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TNodeVisitor = std::function<void(const TScanNode &)>;

// Visits a node before its children, in tree order. It goes through Children, so hidden nodes are
// included, but it lists nothing: folders that have not been read yet contribute only themselves.
void ForEachNode(const TScanNode &Node, const TNodeVisitor &Visit)
{
    Visit(Node);
    for (const auto &Child : Node.Children)
        ForEachNode(*Child, Visit);
}

// Shown holds the children that have a row in the view, in row order. Hidden nodes such as the
// Trash are in Children but not here.
QStringList ShownNames(const TScanNode *Node)
{
    QStringList Names;
    for (const TScanNode *Child : Node->Shown)
        Names << Child->Name;
    return Names;
}

// One line of a mountinfo table.
QByteArray MountLine(int Id, const QString &MountPoint, const QByteArray &Type, const QByteArray &Source)
{
    // The fields are id, parent id, device, root, mount point and options, then after the dash the
    // type, source and super options. MountLine(31, ".../net/pub", "nfs", "gamma:/pub") gives "31
    // 1 0:1 / .../net/pub rw - nfs gamma:/pub rw". The mount point is not escaped, so it must not
    // contain a space, which the real table writes as an octal code.
    return QByteArray::number(Id) + " 1 0:1 / " + QFile::encodeName(MountPoint) + " rw - " + Type + ' ' + Source
           + " rw\n";
}

QStringList Checked(const TScanAreaModel &Model)
{
    QStringList Names;
    for (const auto &Top : Model.TopNodes())
        ForEachNode(*Top, [&Names](const TScanNode &N) {
            // Partly ticked folders count too, so a single ticked file also brings in the folders
            // above it that have a check box. A path that is ticked in two places of the tree
            // appears twice.
            if (N.HasCheckBox && N.Check != Qt::Unchecked)
                Names << N.Path;
        });
    return Names;
}

} // namespace

// The places point into a temporary folder:
//   root/  a/ (sub/ (deep.txt), x.txt, z.txt)  b/ (y.txt)  home/ (docs/ (d1/ (f.txt), note.txt))  .hidden  c.txt
//   vol/   v.txt
//   net/   photos/ (p.jpg)  music/  pub/
// with root and vol as the drives, root/home as the home folder, root/home/docs as the
// documents folder, and the shares
// nas/photos, gamma/pub and NAS/music.
class ScanAreaModelTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and data row, so a test may delete, rename or add files
    // without disturbing the next one.
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        // mkpath() also creates missing parents, so "root/a/sub" is enough to get root and root/a.
        for (const char *Dir : {"root/a/sub", "root/b", "root/home/docs/d1", "vol", "net/photos", "net/music",
                                "net/pub", "trash"})
            QVERIFY(QDir().mkpath(P(QLatin1String(Dir))));
        for (const char *File : {"root/a/sub/deep.txt", "root/a/x.txt", "root/a/z.txt", "root/b/y.txt", "root/home/docs/d1/f.txt",
                                 "root/home/docs/note.txt", "root/.hidden", "vol/v.txt", "net/photos/p.jpg"})
            Write(P(QLatin1String(File)), "data");
        // The text is exactly 12 characters long, and listsFoldersFirstWithHiddenFiles expects
        // that number as the size.
        Write(P(QStringLiteral("root/c.txt")), "twelve bytes");

        TScanAreaPlaces Places;
        Places.HomePath = P(QStringLiteral("root/home"));
        Places.DocumentsPath = P(QStringLiteral("root/home/docs"));
        Places.TrashPath = P(QStringLiteral("trash"));
        const QString Base = FDir->path();
        // The base path is captured by value, so the function does not depend on the local
        // variables of init(), which are gone when the model calls it later.
        Places.Drives = [Base]() -> QStringList {
            return {Base + QStringLiteral("/root"), Base + QStringLiteral("/vol")};
        };
        // "nas" and "NAS" differ only in case and have another server between them. Grouping
        // therefore has to compare names without case and find a server that is not the last one
        // added.
        Places.Shares = [Base]() -> QList<TNetworkShare> {
            return {{QStringLiteral("nas"), QStringLiteral("photos"), Base + QStringLiteral("/net/photos")},
                    {QStringLiteral("gamma"), QStringLiteral("pub"), Base + QStringLiteral("/net/pub")},
                    {QStringLiteral("NAS"), QStringLiteral("music"), Base + QStringLiteral("/net/music")}};
        };
        // These cases read folders at once; reading in the background has cases of its own.
        Places.Background = false;
        FModel = std::make_unique<TScanAreaModel>(Places);
        FDialogs = std::make_unique<TScriptedDialogs>();
    }

    // The tester watches the model and the model reads the folder, so they are released in that
    // order. The temporary folder removes itself from disk when it is destroyed.
    void cleanup()
    {
        FTester.reset();
        FModel.reset();
        FDir.reset();
    }

    // The tester walks (and so lists) the whole tree, then watches check changes.
    void passesItemModelTester()
    {
        // Attaching the tester first lists the whole tree, so the ticks below act on nodes that
        // exist and their change signals are checked as they are sent.
        AttachTester();
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a", "x.txt"}), Qt::Unchecked));
        QVERIFY(FModel->SetCheckState(Node({"Network", "nas", "photos"}), Qt::Checked));
        ResetScanSelection(*FModel);
        QCOMPARE(Checked(*FModel), QStringList());
    }

    void desktopShowsHomeDocumentsComputerAndNetwork()
    {
        const QModelIndex Desktop = FModel->index(0, 0);
        QCOMPARE(FModel->rowCount(), 1);
        QCOMPARE(Desktop.data().toString(), QStringLiteral("Desktop"));
        // The Desktop row exists from the start, but its children do not: a view has to ask
        // canFetchMore() and call fetchMore() before it sees them.
        QVERIFY(FModel->canFetchMore(Desktop));
        FModel->fetchMore(Desktop);
        QStringList Rows;
        for (int Row = 0; Row < FModel->rowCount(Desktop); ++Row)
            Rows << FModel->index(Row, 0, Desktop).data().toString();
        QCOMPARE(Rows, QStringList({QStringLiteral("Home"), QStringLiteral("docs"), QStringLiteral("Computer"),
                                    QStringLiteral("Network")}));
        // The Trash exists, but is not shown.
        const TScanNode *Trash = Node({"Trash"});
        // The Trash can be found because Node() looks through Children. Being hidden it has no
        // row, so the model has no index for it.
        QVERIFY(Trash && Trash->Hidden && Trash->Kind == skRecycleBin);
        QVERIFY(!FModel->IndexOf(Trash).isValid());
    }

    void nodeSetup_data()
    {
        QTest::addColumn<QStringList>("Names");
        QTest::addColumn<bool>("HasCheckBox");
        QTest::addColumn<bool>("StartsExpanded");
        QTest::addColumn<bool>("InNetwork");

        // An empty list of names stands for the Desktop itself, where NodeByNames() starts.
        QTest::newRow("Desktop") << QStringList() << false << false << false;
        QTest::newRow("home on the Desktop") << NameList({"Home"}) << true << false << false;
        QTest::newRow("documents under Home") << NameList({"Home", "docs"}) << true << false << false;
        QTest::newRow("folder in documents under Home") << NameList({"Home", "docs", "d1"}) << true << false << false;
        QTest::newRow("documents on the Desktop") << NameList({"docs"}) << true << false << false;
        QTest::newRow("Computer") << NameList({"Computer"}) << false << true << false;
        QTest::newRow("Network") << NameList({"Network"}) << false << false << false;
        QTest::newRow("Trash") << NameList({"Trash"}) << false << false << false;
        QTest::newRow("drive") << NameList({"Computer", "root"}) << true << false << false;
        QTest::newRow("documents under Computer") << NameList({"Computer", "root", "home", "docs"}) << true << false << false;
        QTest::newRow("folder in documents") << NameList({"Computer", "root", "home", "docs", "d1"}) << true << false << false;
        QTest::newRow("folder in top documents") << NameList({"docs", "d1"}) << true << false << false;
        QTest::newRow("file") << NameList({"Computer", "root", "c.txt"}) << true << false << false;
        QTest::newRow("server") << NameList({"Network", "nas"}) << false << false << true;
        QTest::newRow("share") << NameList({"Network", "nas", "photos"}) << true << false << true;
        QTest::newRow("file in share") << NameList({"Network", "nas", "photos", "p.jpg"}) << true << false << true;
    }
    void nodeSetup()
    {
        QFETCH(QStringList, Names);
        const TScanNode *N = NodeByNames(Names);
        QVERIFY(N);
        QTEST(N->HasCheckBox, "HasCheckBox");
        QTEST(N->StartsExpanded, "StartsExpanded");
        QTEST(N->InNetwork, "InNetwork");
        QCOMPARE(N->Check, Qt::Unchecked);
        const QModelIndex Index = FModel->IndexOf(N);
        // A node has an index exactly when it is not hidden. For the Trash row this means an
        // invalid index, and the check of the flags is left out.
        QVERIFY(Index.isValid() != N->Hidden);
        if (Index.isValid())
            QCOMPARE(bool(FModel->flags(Index) & Qt::ItemIsUserCheckable), N->HasCheckBox);
    }

    void serversGroupTheirShares()
    {
        TScanNode *Network = Node({"Network"});
        FModel->ListChildren(Network);
        QStringList Tree;
        for (const TScanNode *Server : Network->Shown)
            for (const TScanNode *Share : Server->Shown)
                Tree << Server->Name + QLatin1Char('/') + Share->Name;
        // Servers come in the order of their first share, and shares in their given order below
        // them. NAS/music therefore joins nas/photos ahead of gamma/pub, under the spelling seen
        // first.
        QCOMPARE(Tree, QStringList({QStringLiteral("nas/photos"), QStringLiteral("nas/music"),
                                    QStringLiteral("gamma/pub")}));
    }

    void listsFoldersFirstWithHiddenFiles()
    {
        // A pipe is not listed; a name that is not UTF-8 is, under its own bytes.
        QCOMPARE(::mkfifo(QFile::encodeName(P(QStringLiteral("root/pipe"))).constData(), 0600), 0);
        // The byte 0xff cannot occur in UTF-8, so this name does not survive an ordinary
        // conversion to text. The file is made with open() because that takes the bytes as they
        // are.
        const QByteArray Bad = QFile::encodeName(P(QStringLiteral("root/"))) + "bad\xff.txt";
        const int Fd = ::open(Bad.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(Fd >= 0);
        ::close(Fd);

        TScanNode *Root = Node({"Computer", "root"});
        FModel->ListChildren(Root);
        QStringList Names;
        for (const TScanNode *Child : Root->Shown)
            Names << Child->Name;
        QCOMPARE(Names, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("home"),
                                     QStringLiteral(".hidden"), PathFromBytes("bad\xff.txt"), QStringLiteral("c.txt")}));
        // The path kept in the node must turn back into the same bytes; otherwise the file would
        // be listed but could not be opened. Index 4 follows a, b, home and .hidden.
        QCOMPARE(PathToBytes(Root->Shown[4]->Path), Bad);
        const TScanNode *C = Root->Shown.back();
        QCOMPARE(C->Path, P(QStringLiteral("root/c.txt")));
        QCOMPARE(C->Size, 12);
        QVERIFY(!C->IsFolder);
        QVERIFY(Root->Shown.front()->IsFolder);
        // The size column has text for a file and stays empty for a folder.
        QCOMPARE(FModel->IndexOf(C, scSize).data().toString().isEmpty(), false);
        QCOMPARE(FModel->IndexOf(Root->Shown.front(), scSize).data().toString(), QString());
        // Removed by its raw bytes, just as it was created, so the clean-up of the temporary
        // folder does not meet a name that is not UTF-8.
        QCOMPARE(::unlink(Bad.constData()), 0);
    }

    // A folder that cannot be read (here: gone, or not a folder any more) has no children.
    void unreadableFolderHasNoChildren()
    {
        TScanNode *Root = Node({"Computer", "root"});
        // Listing root creates the nodes of a and b but does not read those folders. Both can then
        // be changed on disk before the model looks into them.
        FModel->ListChildren(Root);
        TScanNode *A = Root->Shown.at(0);
        TScanNode *B = Root->Shown.at(1);
        QVERIFY(QDir(B->Path).removeRecursively());
        QVERIFY(QDir(A->Path).removeRecursively());
        Write(A->Path, "now a file");
        for (TScanNode *N : {A, B}) {
            const QModelIndex Index = FModel->IndexOf(N);
            // A folder that has not been read is assumed to have children, so the view can offer
            // to open it. Only the failed reading turns this into "no children", and
            // canFetchMore() must then be false as well, or the view would keep asking.
            QVERIFY(FModel->hasChildren(Index));
            FModel->fetchMore(Index);
            QCOMPARE(FModel->rowCount(Index), 0);
            QVERIFY(!FModel->hasChildren(Index));
            QVERIFY(!FModel->canFetchMore(Index));
        }
        if (::geteuid() != 0) { // permissions do not stop the superuser
            TScanNode *Home = Node({"Computer", "root", "home"});
            // Without the read permission the folder's entries cannot be listed, although the
            // folder still exists.
            QVERIFY(QFile::setPermissions(Home->Path, QFileDevice::WriteOwner));
            FModel->ListChildren(Home);
            QVERIFY(Home->Children.empty());
            // The rights are given back so that the temporary folder can be emptied and removed
            // afterwards.
            QFile::setPermissions(Home->Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }

    void checkingSetsExistingDescendants_data()
    {
        QTest::addColumn<int>("State");
        QTest::newRow("check") << int(Qt::Checked);
        QTest::newRow("uncheck") << int(Qt::Unchecked);
    }
    void checkingSetsExistingDescendants()
    {
        QFETCH(int, State);
        const auto Wanted = Qt::CheckState(State);
        const auto Other = Wanted == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        TScanNode *Root = Node({"Computer", "root"});
        // These calls are made for their side effect: they list the folders on the way, so their
        // nodes exist before root is ticked. Folder b is left unread.
        Node({"Computer", "root", "a", "sub", "deep.txt"});
        Node({"Computer", "root", "home", "docs", "d1", "f.txt"});
        // Two branches start in the opposite state, so setting root has something to change in
        // both data rows. With "uncheck" they are ticked first and must lose the tick.
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a", "sub"}), Other));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "b"}), Other));

        QVERIFY(FModel->SetCheckState(Root, Wanted));
        int Count = 0;
        ForEachNode(*Root, [&Count, Wanted](const TScanNode &N) {
            if (N.HasCheckBox) {
                ++Count;
                QCOMPARE(N.Check, Wanted);
            }
        });
        // y.txt is not among the 14, because b has not been listed and its file has no node yet.
        QCOMPARE(Count, 14); // root, a, sub, deep.txt, x.txt, z.txt, b, home, docs, d1, f.txt, note.txt, .hidden, c.txt
        QCOMPARE(Node({"Computer", "root", "b", "y.txt"})->Check, Wanted); // created later: takes b's state
    }

    void laterChildrenTakeParentState()
    {
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "b"}), Qt::Checked));
        // Ticking and unticking b before it is read shows that later children take the state the
        // folder has when they are created, not one it had earlier.
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "b"}), Qt::Unchecked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "home"}), Qt::Checked));
        // Reaching a lists root but not a itself, so the children checked below really are created
        // after the tick.
        QVERIFY(!Node({"Computer", "root", "a"})->Listed);
        AttachTester(); // lists everything, checking the insertions
        QCOMPARE(Node({"Computer", "root", "a", "sub"})->Check, Qt::Checked);
        QCOMPARE(Node({"Computer", "root", "a", "sub", "deep.txt"})->Check, Qt::Checked);
        QCOMPARE(Node({"Computer", "root", "b", "y.txt"})->Check, Qt::Unchecked);
        // Through the documents folder, which took its state from home.
        QCOMPARE(Node({"Computer", "root", "home", "docs"})->Check, Qt::Checked);
        QCOMPARE(Node({"Computer", "root", "home", "docs", "d1"})->Check, Qt::Checked);
        // The Desktop's documents item is a node of its own, not ticked.
        QCOMPARE(Node({"docs", "d1"})->Check, Qt::Unchecked);
        // Folders a and home are ticked and b is not, so root shows the mixed state.
        QCOMPARE(Node({"Computer", "root"})->Check, Qt::PartiallyChecked);
    }

    void mixedWhenChildrenDiffer()
    {
        TScanNode *Root = Node({"Computer", "root"});
        FModel->ListChildren(Root);
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a"}), Qt::Checked));
        QCOMPARE(Root->Check, Qt::PartiallyChecked);
        for (const char *Name : {"b", "home", ".hidden"})
            QVERIFY(FModel->SetCheckState(Node({"Computer", "root", Name}), Qt::Checked));
        // Four of root's five children are ticked and c.txt is not, so root stays mixed. The last
        // tick makes it fully checked without root being set itself.
        QCOMPARE(Root->Check, Qt::PartiallyChecked);
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "c.txt"}), Qt::Checked));
        QCOMPARE(Root->Check, Qt::Checked);
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a"}), Qt::Unchecked));
        QCOMPARE(Root->Check, Qt::PartiallyChecked);
        QVERIFY(FModel->SetCheckState(Root, Qt::Unchecked));

        // A tick below the documents folder shows on the folders above it.
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "home", "docs", "d1", "f.txt"}), Qt::Checked));
        // d1 holds nothing but f.txt, so it becomes fully checked. One level up, note.txt is
        // unticked, which makes docs and everything above it up to root mixed.
        QCOMPARE(Node({"Computer", "root", "home", "docs", "d1"})->Check, Qt::Checked);
        QCOMPARE(Node({"Computer", "root", "home"})->Check, Qt::PartiallyChecked);
        QCOMPARE(Root->Check, Qt::PartiallyChecked);
    }

    void setDataChecksThroughModel()
    {
        TScanNode *Root = Node({"Computer", "root"});
        FModel->ListChildren(Root);
        const QModelIndex RootIndex = FModel->IndexOf(Root);
        const QModelIndex A = FModel->IndexOf(Node({"Computer", "root", "a"}));
        // The spy starts after the listing, so it records just the changes made by the call below.
        QSignalSpy Changed(FModel.get(), &QAbstractItemModel::dataChanged);

        QVERIFY(FModel->setData(A, int(Qt::Checked), Qt::CheckStateRole));
        QCOMPARE(A.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(RootIndex.data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        QList<QModelIndex> Reported;
        // Just the first corner of each reported range is looked at. The ticked row and its parent
        // must therefore each begin a range of their own.
        for (const QList<QVariant> &Args : Changed)
            Reported << Args.at(0).toModelIndex();
        QVERIFY(Reported.contains(A));
        QVERIFY(Reported.contains(RootIndex));

        // The mixed state is worked out from the children and cannot be set from outside. The
        // other refusals are the size column, which carries no check box, and Computer, which
        // cannot be ticked at all.
        QVERIFY(!FModel->setData(A, int(Qt::PartiallyChecked), Qt::CheckStateRole));
        QVERIFY(!FModel->setData(A.siblingAtColumn(scSize), int(Qt::Unchecked), Qt::CheckStateRole));
        const QModelIndex Computer = FModel->IndexOf(Node({"Computer"}));
        QVERIFY(!FModel->setData(Computer, int(Qt::Checked), Qt::CheckStateRole));
        QVERIFY(!(FModel->flags(Computer) & Qt::ItemIsUserCheckable));
        QVERIFY(!Computer.data(Qt::CheckStateRole).isValid());
        QCOMPARE(A.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    void collectsFilesFirstThenFoldersInTreeOrder()
    {
        // The items are ticked in an order that differs from the expected result, which shows that
        // the roots follow the tree and not the order of the clicks.
        for (const QStringList &Ticked : {NameList({"Computer", "vol"}), NameList({"Computer", "root", "c.txt"}),
                                          NameList({"Computer", "root", "b"}),
                                          NameList({"Computer", "root", "a", "sub"}),
                                          NameList({"Computer", "root", "a", "x.txt"})})
            QVERIFY(FModel->SetCheckState(NodeByNames(Ticked), Qt::Checked));
        QStringList Roots{QStringLiteral("earlier")};
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs));
        // The roots are appended, so "earlier" keeps its place. After it come the files x.txt and
        // c.txt, then the folders sub, b and vol, each group in tree order.
        QCOMPARE(Roots, QStringList({QStringLiteral("earlier"), P(QStringLiteral("root/a/x.txt")),
                                     P(QStringLiteral("root/c.txt")), P(QStringLiteral("root/a/sub")),
                                     P(QStringLiteral("root/b")), P(QStringLiteral("vol"))}));
        QVERIFY(FDialogs->Notices.isEmpty());
    }

    // A drive ticked, then one of its folders unticked: its other folders are searched, but
    // not its trash folder, which only came along with the drive.
    void trashFolderOfPartlyTickedDriveIsLeftOut()
    {
        for (const char *Dir : {"vol/.Trash-1000/files", "vol/keep", "vol/other"})
            QVERIFY(QDir().mkpath(P(QLatin1String(Dir))));
        Write(P(QStringLiteral("vol/.Trash-1000/files/v.txt")), "data");
        // Lists vol, so the nodes of its folders, the trash folder among them, exist and receive
        // the tick when the drive is ticked.
        Node({"Computer", "vol", ".Trash-1000"});
        QVERIFY(FModel->SetCheckState(Node({"Computer", "vol"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "vol", "other"}), Qt::Unchecked));
        QStringList Roots;
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs));
        // Unticking "other" makes vol mixed, so the search takes its ticked children one by one
        // instead of the drive: first the file v.txt, then keep.
        QCOMPARE(Roots, QStringList({P(QStringLiteral("vol/v.txt")), P(QStringLiteral("vol/keep"))}));
    }

    void checkedFolderIsTakenAlone()
    {
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a", "sub"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "b"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root"}), Qt::Checked));
        QStringList Roots;
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs));
        // A fully ticked folder stands for everything in it. Adding sub and b as well would search
        // them twice.
        QCOMPARE(Roots, QStringList({P(QStringLiteral("root"))}));
    }

    void documentsReachedTwiceAreListedTwice()
    {
        QVERIFY(FModel->SetCheckState(Node({"docs", "d1"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "home", "docs", "d1"}), Qt::Checked));
        QStringList Roots;
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs));
        const QString D1 = P(QStringLiteral("root/home/docs/d1"));
        // The two items are separate nodes for the same folder, each ticked on its own. Collecting
        // does not compare paths, so the folder is returned once for each.
        QCOMPARE(Roots, QStringList({D1, D1}));
    }

    void parentOfDocumentsIncludesThem()
    {
        // Makes the nodes of the documents folder and d1 exist below home, so ticking home ticks
        // them too. The single root shows that they are not collected separately.
        Node({"Computer", "root", "home", "docs", "d1"});
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "home"}), Qt::Checked));
        QStringList Roots;
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs));
        QCOMPARE(Roots, QStringList({P(QStringLiteral("root/home"))}));
    }

    // Home ticked on the Desktop is one root, the documents inside it included.
    void homeIsOneRoot()
    {
        // The node is created before Home is ticked, so the tick has to travel down through the
        // documents folder to reach it.
        const TScanNode *D1 = Node({"Home", "docs", "d1"});
        QVERIFY(FModel->SetCheckState(Node({"Home"}), Qt::Checked));
        QCOMPARE(D1->Check, Qt::Checked);
        QStringList Roots;
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs));
        QCOMPARE(Roots, QStringList({P(QStringLiteral("root/home"))}));
        ResetScanSelection(*FModel);
        QCOMPARE(Checked(*FModel), QStringList());
    }

    // Where the home folder is the documents folder, the documents item stands for it alone.
    void homeThatIsTheDocumentsFolderIsShownOnce()
    {
        TScanAreaPlaces Places;
        // The slash at the end is deliberate: both paths name the same folder, and the comparison
        // must not be misled by the different spelling.
        Places.HomePath = P(QStringLiteral("root/home/docs/"));
        Places.DocumentsPath = P(QStringLiteral("root/home/docs"));
        Places.Background = false;
        TScanAreaModel Model(Places);
        const QModelIndex Desktop = Model.index(0, 0);
        Model.fetchMore(Desktop);
        QStringList Rows;
        for (int Row = 0; Row < Model.rowCount(Desktop); ++Row)
            Rows << Model.index(Row, 0, Desktop).data().toString();
        // No drives or shares were given here, yet Computer and Network have their rows; they do
        // not depend on having contents.
        QCOMPARE(Rows, QStringList({QStringLiteral("docs"), QStringLiteral("Computer"), QStringLiteral("Network")}));
    }

    void sharesCountOnlyWhileNetworkExpanded()
    {
        QVERIFY(FModel->SetCheckState(Node({"Network", "nas", "photos"}), Qt::Checked));
        QStringList Roots;
        // The share is ticked but Network is collapsed, so its tick does not count. With nothing
        // else ticked the call returns false and shows the notice.
        QVERIFY(!CollectScanRoots(*FModel, Roots, *FDialogs));
        QCOMPARE(Roots, QStringList());
        QCOMPARE(FDialogs->Notices.size(), 1);

        // Opening Network makes the same tick count without setting it again. The number of
        // notices stays at 1, so the second call asked nothing.
        FModel->SetNetworkExpanded(true);
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs));
        QCOMPARE(Roots, QStringList({P(QStringLiteral("net/photos"))}));
        QCOMPARE(FDialogs->Notices.size(), 1);
    }

    void vanishedItemsAreSkipped()
    {
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "c.txt"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "b"}), Qt::Checked));
        // The folder goes from disk while its node stays ticked. Collecting has to look at the
        // disk again and not rely on the tick alone.
        QVERIFY(QDir(P(QStringLiteral("root/b"))).removeRecursively());
        QStringList Roots;
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs));
        QCOMPARE(Roots, QStringList({P(QStringLiteral("root/c.txt"))}));

        QVERIFY(QFile::remove(P(QStringLiteral("root/c.txt"))));
        // Collecting appends to the list, so it is emptied before the second call; otherwise the
        // root found earlier would still be in it.
        Roots.clear();
        QVERIFY(!CollectScanRoots(*FModel, Roots, *FDialogs));
        QCOMPARE(Roots, QStringList());
        QCOMPARE(FDialogs->Notices.size(), 1);
    }

    void emptyAreaShowsNotice()
    {
        // Lists part of the tree without ticking anything, so the notice is due to missing ticks
        // and not to an empty tree.
        Node({"Computer", "root", "a"});
        QStringList Roots;
        QVERIFY(!CollectScanRoots(*FModel, Roots, *FDialogs));
        QCOMPARE(Roots, QStringList());
        QCOMPARE(FDialogs->Notices.size(), 1);
        const TNoticeRequest &N = FDialogs->Notices.at(0);
        QCOMPARE(N.Title, QStringLiteral("Invalid scan area"));
        QCOMPARE(N.Instruction, QStringLiteral("There are no files/folders in the selected scan area"));
        QCOMPARE(N.Content, QStringLiteral("Please select directories or files from the left tree view to begin search"));
        QVERIFY(N.ExpandedText.startsWith(QStringLiteral("Note: This software by default ignores several")));
        QVERIFY(N.ExpandedText.contains(QStringLiteral("several system directories")));
        QVERIFY(!N.ExpandedText.contains(QStringLiteral("Windows")));
        QVERIFY(N.ExpandedText.endsWith(QStringLiteral("'Search Settings' -> 'Exclude directories'")));
        QCOMPARE(N.CollapsedControlText, QStringLiteral("Show Additional Info"));
        QCOMPARE(N.ExpandedControlText, QStringLiteral("Hide Additional Info"));
        QCOMPARE(int(N.Buttons), int(nbOK));
    }

    void resetClearsEveryMark()
    {
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a", "x.txt"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"docs", "d1"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "vol"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Network", "gamma", "pub"}), Qt::Checked)); // Network collapsed
        QSignalSpy StartView(FModel.get(), &TScanAreaModel::StartViewRequested);
        ResetScanSelection(*FModel);
        QCOMPARE(StartView.size(), 1);
        QCOMPARE(Checked(*FModel), QStringList());
        // The ticked share did not count while Network was collapsed. Opening Network after the
        // reset shows that its tick was really cleared and not just passed over.
        FModel->SetNetworkExpanded(true);
        QStringList Roots;
        QVERIFY(!CollectScanRoots(*FModel, Roots, *FDialogs));
        QCOMPARE(FDialogs->Notices.size(), 1);
    }

    void viewShowsStartViewAndTracksNetwork()
    {
        QTreeView Tree;
        auto *View = new TScanAreaView(&Tree, FModel.get());
        Tree.resize(420, 360);
        Tree.show();
        // Brings the tree into its start view: Desktop and Computer open, Network and the
        // documents folder closed.
        View->InitScanTree();
        const QModelIndex Desktop = FModel->index(0, 0);
        const QModelIndex Computer = FModel->IndexOf(Node({"Computer"}));
        const QModelIndex Network = FModel->IndexOf(Node({"Network"}));
        const QModelIndex Docs = FModel->IndexOf(Node({"docs"}));
        QVERIFY(Tree.isExpanded(Desktop));
        QVERIFY(Tree.isExpanded(Computer));
        QVERIFY(!Tree.isExpanded(Network));
        QVERIFY(!Tree.isExpanded(Docs));
        QVERIFY(!Tree.isHeaderHidden());
        for (int Column = 0; Column < scColumnCount; ++Column)
            QCOMPARE(Tree.isColumnHidden(Column), Column != scName && Column != scSize);

        Tree.expand(Network);
        // The view passes the state of the Network row on to the model, which needs it to decide
        // whether ticked shares count.
        QVERIFY(FModel->NetworkExpanded());
        Tree.collapse(Network);
        QVERIFY(!FModel->NetworkExpanded());

        const QModelIndex Root = FModel->IndexOf(Node({"Computer", "root"}));
        // The tree is moved away from the start view in three places: a drive and Network are
        // opened and Computer is closed. The reset must undo all three, and closing Network must
        // reach the model too.
        Tree.expand(Root);
        Tree.expand(Network);
        Tree.collapse(Computer);
        ResetScanSelection(*FModel);
        QVERIFY(Tree.isExpanded(Computer));
        QVERIFY(!Tree.isExpanded(Root));
        QVERIFY(!Tree.isExpanded(Network));
        QVERIFY(!FModel->NetworkExpanded());
    }


    // Drives and shares follow the mount table: a mount that appears is added, one that goes
    // is taken away, the others keep their marks, and a table that cannot be read changes
    // nothing.
    void mountsComeAndGo()
    {
        // The table is an ordinary file in the temporary folder, so the test decides what is
        // mounted and does not depend on the real mounts of the computer.
        const QString Table = P(QStringLiteral("mountinfo"));
        const QByteArray Root = MountLine(20, QStringLiteral("/"), "ext4", "/dev/sda1");
        const QByteArray Photos = MountLine(30, P(QStringLiteral("net/photos")), "nfs4", "nas:/photos");
        const QByteArray Pub = MountLine(31, P(QStringLiteral("net/pub")), "nfs", "gamma:/pub");
        const QByteArray Stick = MountLine(32, QStringLiteral("/media/ann/STICK"), "vfat", "/dev/sdz1");
        Write(Table, Root + Photos);
        TScanAreaPlaces Places = SystemScanAreaPlaces(P(QStringLiteral("root/home/docs")), Table, P(QStringLiteral("run")));
        Places.Background = false;
        TScanAreaModel Model(Places);
        QVERIFY(Model.MountWatcher());
        TScanNode *Desktop = Model.TopNodes().front().get();
        Model.ListChildren(Desktop);
        TScanNode *Computer = nullptr;
        TScanNode *Network = nullptr;
        for (const auto &C : Desktop->Children) {
            if (C->Kind == skComputer)
                Computer = C.get();
            if (C->Kind == skNetwork)
                Network = C.get();
        }
        Model.ListChildren(Computer);
        Model.ListChildren(Network);
        QCOMPARE(ShownNames(Computer), QStringList({QStringLiteral("File System")}));
        QCOMPARE(ShownNames(Network), QStringList({QStringLiteral("nas")}));
        // The pointer is kept across all steps below. An update of the mounts must therefore add
        // and remove single nodes and must not rebuild the list, or the pointer and the tick would
        // be lost.
        TScanNode *PhotosNode = Network->Shown.front()->Shown.front();
        QVERIFY(Model.SetCheckState(PhotosNode, Qt::Checked));

        struct TStep
        {
            const char *What;
            // An empty optional makes the step delete the table, which is different from a table
            // with no lines: the first means "not known", the second would mean "nothing mounted".
            std::optional<QByteArray> Text; // none: the table cannot be read
            QStringList Drives;
            QStringList Servers;
        };
        // The steps build on each other. "unreadable" expects the same rows as "mounted" before
        // it, and "unmounted" writes the table again without the share from gamma and the stick.
        const TStep Steps[] = {
            {"mounted", Root + Pub + Photos + Stick, NameList({"File System", "STICK"}), NameList({"gamma", "nas"})},
            {"unreadable", std::nullopt, NameList({"File System", "STICK"}), NameList({"gamma", "nas"})},
            {"unmounted", Root + Photos, NameList({"File System"}), NameList({"nas"})},
        };
        for (const TStep &Step : Steps) {
            if (Step.Text)
                Write(Table, *Step.Text);
            else
                QVERIFY(QFile::remove(Table));
            // The signal is sent by hand, so the update runs at this point and the test need not
            // wait for a notification from the system.
            emit Model.MountWatcher()->Changed();
            QCOMPARE(ShownNames(Computer), Step.Drives);
            QCOMPARE(ShownNames(Network), Step.Servers);
            // The share that stayed is the same node, still ticked.
            const TScanNode *Nas = Network->Shown.back();
            // The rows follow the table, where gamma comes before nas when both are mounted. The
            // last server is therefore nas in all three steps.
            QCOMPARE(Nas->Shown.size(), size_t(1));
            QCOMPARE(Nas->Shown.front(), PhotosNode);
            QCOMPARE(PhotosNode->Check, Qt::Checked);
        }
    }

    // A folder created or removed under an expanded folder shows up there; it takes the
    // folder's mark.
    void expandedFolderFollowsChanges()
    {
        QTreeView Tree;
        auto *View = new TScanAreaView(&Tree, FModel.get());
        Q_UNUSED(View);
        TScanNode *Root = Node({"Computer", "root"});
        TScanNode *B = Node({"Computer", "root", "b"});
        QVERIFY(FModel->SetCheckState(B, Qt::Checked));
        // Expanding is what makes the view follow a folder. Both root and b are opened, so a
        // change in either one has to appear.
        Tree.expand(FModel->IndexOf(Root));
        Tree.expand(FModel->IndexOf(B));
        QVERIFY(QDir().mkdir(P(QStringLiteral("root/b/new folder"))));
        QVERIFY(QDir().mkdir(P(QStringLiteral("root/new"))));
        // The notice of a change on disk arrives through the event loop, so the comparison is
        // repeated until it holds or the time runs out. The new folder comes before y.txt because
        // folders are listed first.
        QTRY_COMPARE(ShownNames(B), QStringList({QStringLiteral("new folder"), QStringLiteral("y.txt")}));
        QCOMPARE(B->Shown.front()->Check, Qt::Checked);
        QTRY_VERIFY(ShownNames(Root).contains(QStringLiteral("new")));
        QCOMPARE(Root->Check, Qt::PartiallyChecked);
        // Collapsed, it is no longer watched; opened again, it is read again.
        Tree.collapse(FModel->IndexOf(B));
        QVERIFY(QDir().rmdir(P(QStringLiteral("root/b/new folder"))));
        // Gives an unwanted update time to arrive. The removed folder must still have its row, as
        // nothing watches b while it is collapsed.
        QTest::qWait(200);
        QCOMPARE(B->Shown.size(), size_t(2));
        Tree.expand(FModel->IndexOf(B));
        // This model reads at once, so the result of expanding can be compared directly, without
        // waiting. With the folder gone, y.txt remains, still ticked, and b stays fully checked.
        QCOMPARE(ShownNames(B), QStringList({QStringLiteral("y.txt")}));
        QCOMPARE(B->Check, Qt::Checked);
    }

    // "Update" reads every listed folder again and keeps the marks of what is still there.
    void refreshKeepsTicks()
    {
        TScanNode *A = Node({"Computer", "root", "a"});
        // Lists sub, so that Refresh() has two levels below root to read again, a and the folder
        // inside it.
        Node({"Computer", "root", "a", "sub", "deep.txt"});
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a", "sub"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a", "x.txt"}), Qt::Checked));
        AttachTester();
        QVERIFY(QFile::remove(P(QStringLiteral("root/a/z.txt"))));
        Write(P(QStringLiteral("root/a/sub/more.txt")), "more");
        Write(P(QStringLiteral("root/a/w.txt")), "w");
        // Three changes are waiting on disk: z.txt is gone, w.txt is new in a, which is partly
        // ticked, and more.txt is new in sub, which is fully ticked.
        FModel->Refresh();
        QCOMPARE(ShownNames(A), QStringList({QStringLiteral("sub"), QStringLiteral("w.txt"), QStringLiteral("x.txt")}));
        const TScanNode *Sub = Node({"Computer", "root", "a", "sub"});
        QCOMPARE(ShownNames(Sub), QStringList({QStringLiteral("deep.txt"), QStringLiteral("more.txt")}));
        // more.txt takes the tick of sub, while w.txt stays unticked because its folder is only
        // mixed. root and a are in the list as mixed folders.
        QCOMPARE(Checked(*FModel), QStringList({P(QStringLiteral("root")), P(QStringLiteral("root/a")),
                                                 P(QStringLiteral("root/a/sub")), P(QStringLiteral("root/a/sub/deep.txt")),
                                                 P(QStringLiteral("root/a/sub/more.txt")), P(QStringLiteral("root/a/x.txt"))}));
    }

    // A folder that does not answer shows "Loading..." and leaves the event loop running;
    // its listing replaces that row when it comes. A model gone meanwhile drops the answer.
    void blockingListerKeepsWindowResponsive()
    {
        // The semaphore starts at 0, so a reader blocks in acquire() until the test releases it.
        // It is shared by value with the lister, because a reader thread can still be using it
        // after the model is gone.
        auto Gate = std::make_shared<QSemaphore>();
        TScanAreaPlaces Places;
        const QString Base = FDir->path();
        Places.Drives = [Base]() -> std::optional<QStringList> { return QStringList{Base + QStringLiteral("/root")}; };
        Places.Lister = [Gate](const QString &Path) {
            Gate->acquire();
            return ListFolder(Path);
        };
        auto Model = std::make_unique<TScanAreaModel>(Places);
        TScanNode *Computer = ListedComputer(*Model);
        TScanNode *Root = Computer->Shown.front();
        // The tick is set before root has been read. The rows that arrive later must take it over,
        // which is checked after the release.
        QVERIFY(Model->SetCheckState(Root, Qt::Checked));
        const QModelIndex RootIndex = Model->IndexOf(Root);
        QVERIFY(Model->canFetchMore(RootIndex));
        Model->fetchMore(RootIndex);
        // Watches the replacement of "Loading..." by the listing.
        QAbstractItemModelTester Tester(Model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // While the reader waits, the folder has one row that stands for the listing. It has no
        // check box, and canFetchMore() is false, so the view does not start a second reading.
        QTRY_COMPARE(Model->rowCount(RootIndex), 1);
        QCOMPARE(Model->index(0, 0, RootIndex).data().toString(), QStringLiteral("Loading..."));
        QVERIFY(!Model->index(0, 0, RootIndex).data(Qt::CheckStateRole).isValid());
        QVERIFY(!Model->canFetchMore(RootIndex));

        int Ticks = 0;
        QTimer Timer;
        connect(&Timer, &QTimer::timeout, [&Ticks] { ++Ticks; });
        Timer.start(10);
        // Five ticks of a 10 ms timer need an event loop that runs for about 50 ms. If the reading
        // were done on this thread, the lister would block it and the timer could not fire.
        QTRY_VERIFY(Ticks >= 5); // the loop runs while the lister blocks
        QVERIFY(Root->Loading);
        // Nothing ticked below it yet: the search takes the folder itself.
        QStringList Roots;
        QVERIFY(CollectScanRoots(*Model, Roots, *FDialogs));
        // The "Loading..." row is not an item to search, so the ticked folder is returned as a
        // whole.
        QCOMPARE(Roots, QStringList({P(QStringLiteral("root"))}));

        // One permit lets one reader finish. Its answer comes back through the event loop, so the
        // test waits until Loading is cleared.
        Gate->release();
        QTRY_VERIFY(!Root->Loading);
        QCOMPARE(ShownNames(Root), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("home"),
                                                QStringLiteral(".hidden"), QStringLiteral("c.txt")}));
        QCOMPARE(Root->Shown.front()->Check, Qt::Checked);

        // Gone before its answer: the answer goes nowhere.
        TScanNode *A = Root->Shown.front();
        Model->fetchMore(Model->IndexOf(A));
        QVERIFY(A->Loading);
        // The model is destroyed while the reading of a is still blocked. The reader is released
        // afterwards, so its answer arrives when there is no model to take it, and the short wait
        // gives a wrong access time to show.
        Model.reset();
        Gate->release(64); // every reader still waiting ends
        QTest::qWait(50);
    }

    // Read in the background, the places are looked at on another thread: a drive counts as
    // there meanwhile (it can be ticked and opened at once), a drive that does not answer
    // holds nothing but its own row, and one found missing loses its check box, its rows
    // and its tick, which waits for it to come back.
    void placesLookedAtInTheBackground()
    {
        // Shared with the function below for the same reason as in the test before: the thread
        // that looks at vol may hold it longer than the model lives.
        auto Gate = std::make_shared<QSemaphore>();
        TScanAreaPlaces Places;
        const QString Root = P(QStringLiteral("root")), Vol = P(QStringLiteral("vol"));
        const QString Gone = P(QStringLiteral("gone")); // named by the mount table, no folder
        Places.Drives = [Root, Vol, Gone]() -> std::optional<QStringList> { return QStringList{Root, Vol, Gone}; };
        // The three drives stand for three cases: root is found, gone is reported missing, and vol
        // gives no answer until the semaphore is released.
        Places.IsFolder = [Gate, Gone, Vol](const QString &Path) {
            if (Path == Vol)
                Gate->acquire(); // a drive that does not answer
            return Path != Gone && QFileInfo(Path).isDir();
        };
        auto Model = std::make_unique<TScanAreaModel>(Places);
        QAbstractItemModelTester Tester(Model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        TScanNode *Computer = ListedComputer(*Model);
        QCOMPARE(ShownNames(Computer), QStringList({QStringLiteral("root"), QStringLiteral("vol"), QStringLiteral("gone")}));
        TScanNode *GoneNode = Computer->Shown.back();
        TScanNode *VolNode = Computer->Shown.at(1);
        // Before the answer the drive is treated as present, so it can be ticked and opened
        // although its folder does not exist.
        QVERIFY(GoneNode->Checking && GoneNode->HasCheckBox);
        QVERIFY(Model->SetCheckState(GoneNode, Qt::Checked));
        Model->fetchMore(Model->IndexOf(GoneNode));
        QTRY_VERIFY(!GoneNode->Checking);
        QVERIFY(!GoneNode->Resolved);
        QVERIFY(!GoneNode->HasCheckBox);
        // The rows that the early opening brought in are taken away again, and the flag tells the
        // view not to offer an arrow for opening it.
        QVERIFY(GoneNode->Shown.empty());
        QVERIFY(Model->flags(Model->IndexOf(GoneNode)) & Qt::ItemNeverHasChildren);
        // The tick has left the node but is not lost. It is kept with the path of the drive, so it
        // can be set again when the drive returns.
        QCOMPARE(Model->AwaitedTicks(), QList<TTickedPlace>({{Gone, Gone}}));
        // The drive that does not answer: still counted as there, the others usable.
        QVERIFY(VolNode->Checking && VolNode->Resolved);
        // vol is still blocked at this point. That root is already resolved and can be listed
        // shows that the drives do not wait for each other.
        TScanNode *RootNode = Computer->Shown.front();
        QVERIFY(!RootNode->Checking && RootNode->Resolved);
        Model->fetchMore(Model->IndexOf(RootNode));
        QTRY_VERIFY(RootNode->Listed);
        QVERIFY(ShownNames(RootNode).contains(QStringLiteral("c.txt")));
        Gate->release();
        QTRY_VERIFY(!VolNode->Checking);
        QVERIFY(VolNode->Resolved && VolNode->HasCheckBox);
    }

    // Checking the ticked items at "Start Search" keeps the event loop running; an item that
    // does not answer is taken as it is after a while.
    void collectWithHangingItem()
    {
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "a"}), Qt::Checked));
        QVERIFY(FModel->SetCheckState(Node({"Computer", "root", "b"}), Qt::Checked));
        auto Gate = std::make_shared<QSemaphore>();
        const QString Hanging = P(QStringLiteral("root/b"));
        int Ticks = 0;
        QTimer Timer;
        connect(&Timer, &QTimer::timeout, [&Ticks] { ++Ticks; });
        Timer.start(10);
        QStringList Roots;
        // The function passed here takes the place of the usual check for existence. It blocks for
        // b alone, while a is answered at once.
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs, [Gate, Hanging](const QString &Path) {
            if (Path == Hanging)
                Gate->acquire();
            return QFileInfo::exists(Path);
        }));
        // Ten ticks of 10 ms show that the call waited for about 100 ms or more and kept the event
        // loop running meanwhile.
        QVERIFY(Ticks >= 10);
        // The semaphore is still closed, so the call came back on its own time limit. The item
        // without an answer is kept as a root; dropping it would leave a ticked folder out of the
        // search without a word.
        QCOMPARE(Roots, QStringList({P(QStringLiteral("root/a")), Hanging}));
        // Lets the thread that is still waiting end. The semaphore outlives this function as long
        // as that thread holds its copy of the pointer.
        Gate->release();
    }

    // Files and folders dropped from a file manager are ticked and shown; an address that is
    // not a local file, or a path that does not exist, is refused.
    void droppedUrls_data()
    {
        QTest::addColumn<QStringList>("Dropped"); // relative paths, or addresses with a scheme
        QTest::addColumn<QStringList>("Ticked");  // relative paths
        QTest::addColumn<int>("Refused"); // not of this computer
        QTest::addColumn<int>("Missing"); // paths that do not exist
        QTest::newRow("folder") << NameList({"root/a/sub"}) << NameList({"root/a/sub"}) << 0 << 0;
        QTest::newRow("file in Home") << NameList({"root/home/docs/d1/f.txt"})
                                      << NameList({"root/home/docs/d1/f.txt"}) << 0 << 0;
        QTest::newRow("documents folder") << NameList({"root/home/docs"}) << NameList({"root/home/docs"}) << 0 << 0;
        // One drop may mix good and bad entries. Here the address is refused, the path "root/none"
        // is missing, and root/b is ticked all the same.
        QTest::newRow("remote and missing") << NameList({"sftp://host/data", "root/none", "root/b"})
                                            << NameList({"root/b"}) << 1 << 1;
        QTest::newRow("missing only") << NameList({"root/none"}) << QStringList() << 0 << 1;
    }
    void droppedUrls()
    {
        QFETCH(QStringList, Dropped);
        QFETCH(QStringList, Ticked);
        QFETCH(int, Refused);
        QFETCH(int, Missing);
        QTreeView Tree;
        auto *View = new TScanAreaView(&Tree, FModel.get());
        Tree.resize(420, 360);
        Tree.show();
        View->InitScanTree();
        QSignalSpy RefusedSpy(View, &TScanAreaView::DropRefused);
        QList<QUrl> Urls;
        // Entries with "://" are taken as complete addresses; the others are paths inside the
        // temporary folder and become file URLs.
        for (const QString &D : Dropped)
            Urls << (D.contains(QLatin1String("://")) ? QUrl(D) : QUrl::fromLocalFile(P(D)));
        QMimeData Data;
        Data.setUrls(Urls);
        const QPoint At = Tree.viewport()->rect().center();
        // The events are sent straight to the viewport, so no real drag is needed. The enter event
        // comes first, as in a real drag, and has to be accepted before a drop can follow.
        QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree.viewport(), &Enter);
        QVERIFY(Enter.isAccepted());
        QDropEvent Drop(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree.viewport(), &Drop);
        QVERIFY(Drop.isAccepted());

        QStringList Wanted;
        for (const QString &T : Ticked)
            Wanted << P(T);
        QStringList Got;
        // Checked() also returns the mixed folders above and the ticked items below, so other
        // paths are filtered out. Duplicates stay in: f.txt can be reached through Home, docs and
        // Computer, and the comparison fails if more than one of these is ticked.
        for (const QString &C : Checked(*FModel))
            if (Wanted.contains(C))
                Got << C;
        QCOMPARE(Got, Wanted);
        // Refused addresses and missing paths are reported together in one signal, the addresses
        // in the first argument and the paths in the second. A drop without either sends none.
        QCOMPARE(RefusedSpy.size(), Refused || Missing ? 1 : 0);
        if (Refused || Missing) {
            QCOMPARE(RefusedSpy.at(0).at(0).toStringList().size(), Refused);
            QCOMPARE(RefusedSpy.at(0).at(1).toStringList(), Missing ? QStringList{P(QStringLiteral("root/none"))}
                                                                    : QStringList());
        }
        // If nothing was ticked there is no row to bring into view, so the checks on the current
        // row do not apply.
        if (Ticked.isEmpty())
            return;
        // The tree is open down to the last one ticked, which is the current row.
        const TScanNode *Current = TScanAreaModel::NodeOf(Tree.currentIndex());
        QVERIFY(Current);
        // Goes up from the parent of the current row and stops below the Desktop, which has no
        // parent. A closed folder on the way would hide the dropped item from the user.
        for (const TScanNode *A = Current->Parent; A && A->Row >= 0 && A->Parent; A = A->Parent)
            QVERIFY(Tree.isExpanded(FModel->IndexOf(A)));
        QStringList Roots;
        QVERIFY(CollectScanRoots(*FModel, Roots, *FDialogs));
    }

private:
    // Computer, listed, as the view lists it to show it.
    static TScanNode *ListedComputer(TScanAreaModel &Model)
    {
        // The Desktop is the only top node. Its children have to be listed before Computer can be
        // found, and Computer is listed in turn so that its drives have nodes.
        TScanNode *Desktop = Model.TopNodes().front().get();
        Model.ListChildren(Desktop);
        TScanNode *Computer = nullptr;
        for (const auto &C : Desktop->Children)
            if (C->Kind == skComputer)
                Computer = C.get();
        Model.ListChildren(Computer);
        return Computer;
    }

    // Turns a path such as "root/a" into one below the temporary folder. It needs FDir, so it
    // works only between init() and cleanup().
    QString P(const QString &Relative) const { return FDir->path() + QLatin1Char('/') + Relative; }

    static void Write(const QString &Path, const QByteArray &Data)
    {
        // Opening for writing creates the file or empties an existing one, which is how the mount
        // table is replaced between steps. The file is closed, and its data written out, when the
        // function returns.
        QFile F(Path);
        QVERIFY(F.open(QIODevice::WriteOnly));
        QCOMPARE(F.write(Data), Data.size());
    }

    static QStringList NameList(std::initializer_list<const char *> List)
    {
        QStringList Out;
        for (const char *Name : List)
            Out << QString::fromUtf8(Name);
        return Out;
    }

    // The node reached from the Desktop through the children of the given names (hidden
    // ones too), listing each on the way; null when there is none.
    TScanNode *NodeByNames(const QStringList &Path) const
    {
        // The node that is returned is not listed itself, only those above it. Tests that need an
        // unread folder rely on this, and others call Node() just to have the folders on the way
        // read.
        TScanNode *N = FModel->TopNodes().front().get();
        for (const QString &Name : Path) {
            // The children are searched straight after this call, so this works with a model that
            // reads at once. With background reading they would not be there yet.
            FModel->ListChildren(N);
            TScanNode *Next = nullptr;
            for (const auto &Child : N->Children)
                if (Child->Name == Name)
                    Next = Child.get();
            if (!Next)
                return nullptr;
            N = Next;
        }
        return N;
    }
    TScanNode *Node(std::initializer_list<const char *> List) const { return NodeByNames(NameList(List)); }

    void AttachTester()
    {
        // The constructor of the tester walks the model and fetches all rows, so a test that
        // depends on unread folders has to do that part first. In this mode a broken model rule
        // counts as a failure of the running test.
        FTester = std::make_unique<QAbstractItemModelTester>(
            FModel.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Declared in the order in which they depend on each other, so that destruction, which runs in
    // reverse, also releases the tester before the model and the model before the folder.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TScanAreaModel> FModel;
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<QAbstractItemModelTester> FTester;
};

// With Qt Widgets in use this macro creates a QApplication, which the tests with a QTreeView need.
// The moc output follows because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(ScanAreaModelTest)
#include "tst_scanareamodel.moc"

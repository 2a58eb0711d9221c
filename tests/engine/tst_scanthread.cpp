#include "TestTree.h"
#include "clScanThread.h"
#include "plPathBytes.h"
#include "plReservedNames.h"
#include "srTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

// The search worker end to end on real folders: what is listed, how it is grouped, the
// notices and the worker's own lifetime.
class TestScanThread : public QObject
{
    Q_OBJECT

    struct TFound
    {
        QString Path;
        int64_t Size;
        int32_t Kind;
        int32_t Group;
        int32_t Age;
        uint64_t Device;
        uint64_t Inode;
    };
    struct TOutcome
    {
        QList<TFound> Files;  // in list order
        QList<TFound> Copies; // as handed over when only copies are wanted
        int32_t ListedCount = -1;
        QList<uint8_t> StepsSeen;
        bool NoticesOnMainThread = true;
        bool Destroyed = false;
        QStringList Listed() const
        {
            QStringList L;
            for (const TFound &F : Files)
                L << F.Path;
            L.sort();
            return L;
        }
    };

    static void ResetStatus()
    {
        ScanStatus.CancelProcess = false;
        ScanStatus.Pause = false;
        std::lock_guard<std::mutex> Lock(ScanStatusLock);
        ScanStatus.Files = ScanStatus.FilesRead = ScanStatus.FilesFound = 0;
        ScanStatus.AllFilesSize = ScanStatus.DuplicateSize = 0;
    }

    // Runs a search and waits for the worker to release itself. Before is called right
    // after the worker starts (to pause or cancel it).
    static TOutcome Search(TScanThread *W, const QString &Base, const std::function<void()> &Before = {})
    {
        TOutcome Out;
        auto Note = [&Out](TScanThread *T) {
            Out.StepsSeen << T->Step();
            Out.NoticesOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        W->SetOnStep(Note);
        W->SetOnFinish([&Out, &Base, Note](TScanThread *T) {
            Note(T);
            const auto Found = [&Base](TFileData *R) {
                const TFound F{R->FullPath().mid(Base.size()), R->Size, R->kind, R->gID, R->Age, R->Device, R->Inode};
                delete R;
                return F;
            };
            for (int32_t I = 0; I < T->FoundFiles.Count(); ++I)
                Out.Files << Found(T->FoundFiles.GetItem(I));
            T->FoundFiles.Clear();
            for (TFileData *R : std::exchange(T->Copies, {}))
                Out.Copies << Found(R);
            Out.ListedCount = T->ListedCount;
        });
        QSignalSpy Gone(W, &QObject::destroyed);
        W->Start();
        if (Before)
            Before();
        Out.Destroyed = Gone.wait(20000);
        return Out;
    }

    static TOutcome Search(const QStringList &Roots, const QStringList &Excluded, const QString &Base,
                           const QStringList &Masks = {}, int64_t Min = -1, int64_t Max = -1)
    {
        auto *W = new TScanThread;
        W->Roots = Roots;
        W->ExcludedDirs = Excluded;
        W->Masks = Masks;
        W->MinSize = Min;
        W->MaxSize = Max;
        return Search(W, Base);
    }

    // Makes a symbolic link named Link (relative to the tree) that holds Target as it stands.
    static void Link(TestTree &Tree, const QByteArray &Target, const QString &Link)
    {
        const QByteArray Name = QFile::encodeName(Tree.Path(Link));
        if (::symlink(Target.constData(), Name.constData()) != 0)
            qFatal("cannot make a test link");
    }

    // Writes a file at an absolute path, making its folders.
    static void Put(const QString &Path, const QByteArray &Content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(Path).path()));
        QFile F(Path);
        QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(F.write(Content), Content.size());
    }

    TestTree T;
    TestTree L; // the tree of the link tests: "area/" searched, "outside/" not
    // The tree of the trash tests, which holds the user's data folder (XDG_DATA_HOME is set
    // by main() to "home/.local/share" below it), ending in "/".
    QString FPlace;

public:
    explicit TestScanThread(const QString &Place) : FPlace(Place + QLatin1Char('/')) {}

private slots:
    void initTestCase()
    {
        QVERIFY(T.IsValid());
        T.File(QStringLiteral("Data/a.jpg"), "x");
        T.File(QStringLiteral("Data/B.PNG"), "yy");
        T.File(QStringLiteral("Data/c.jpeg"), "zzz");
        T.File(QStringLiteral("Data2/empty.txt"), "");
        T.File(QStringLiteral("Windows/sys.dll"), "dll");
        T.File(QStringLiteral("Win/w.txt"), "w");
        T.File(QStringLiteral(".hidden/inside.txt"), "hidden dir");
        T.File(QStringLiteral("Data2/.dotfile"), "hidden file");
    }
    void init() { ResetStatus(); }

    void folderAndFileLinks_data()
    {
        QTest::addColumn<bool>("follow"); // links to folders outside the area
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QStringList>("expected");
        QVERIFY(L.IsValid());
        if (!QFileInfo::exists(L.Path(QStringLiteral("area")))) {
            L.File(QStringLiteral("area/Pictures/Albums/a.jpg"), "album a");
            L.File(QStringLiteral("area/Pictures/Albums/b.jpg"), "album b");
            L.File(QStringLiteral("area/Pictures2/p.txt"), "pictures two");
            L.File(QStringLiteral("outside/ext/e.txt"), "outside e");
            L.File(QStringLiteral("outside/o.txt"), "outside o");
            L.Folder(QStringLiteral("area/Desktop"));
            const QByteArray R = QFile::encodeName(L.Root());
            Link(L, "../Pictures/Albums", QStringLiteral("area/Desktop/Albums")); // relative, inside
            Link(L, R + "area/Pictures2", QStringLiteral("area/Desktop/P2"));
            Link(L, R + "outside/ext", QStringLiteral("area/Desktop/Ext"));
            Link(L, R + "area/Pictures/Albums/a.jpg", QStringLiteral("area/Desktop/a-link.jpg"));
            Link(L, R + "outside/o.txt", QStringLiteral("area/Desktop/o-link.txt"));
            Link(L, R + "area/Pictures", QStringLiteral("outside/ext/back"));
            // Bad input: a loop onto its own folder, a link to the root of the area, to "/",
            // one that dangles and two that name each other.
            Link(L, R + "area/Desktop", QStringLiteral("area/Desktop/loop"));
            Link(L, R + "area", QStringLiteral("area/Desktop/up"));
            Link(L, "/", QStringLiteral("area/Desktop/slash"));
            Link(L, R + "area/missing", QStringLiteral("area/Desktop/dangling"));
            Link(L, "cycle2", QStringLiteral("area/Desktop/cycle1"));
            Link(L, "cycle1", QStringLiteral("area/Desktop/cycle2"));
        }
        const QString A = L.Path(QStringLiteral("area/"));
        const QString AlbumA = QStringLiteral("area/Pictures/Albums/a.jpg");
        const QString AlbumB = QStringLiteral("area/Pictures/Albums/b.jpg");
        const QString P2 = QStringLiteral("area/Pictures2/p.txt");
        const QString Ext = QStringLiteral("area/Desktop/Ext/e.txt");
        const QString OLink = QStringLiteral("area/Desktop/o-link.txt");
        const QStringList Desktop{A + QStringLiteral("Desktop"), A + QStringLiteral("Pictures")};
        const QStringList AlbumsLink{A + QStringLiteral("Desktop/Albums")};
        const QStringList AlbumsByLink{QStringLiteral("area/Desktop/Albums/a.jpg"),
                                       QStringLiteral("area/Desktop/Albums/b.jpg")};
        // Links into the area are left to the walk, which lists their files where they are;
        // links out of it are walked under their own names when asked, else not entered. A
        // link to a file is listed either way.
        QTest::newRow("area with links inside and out")
            << true << QStringList{A} << QStringList{} << QStringList{AlbumA, AlbumB, Ext, OLink, P2};
        QTest::newRow("area, folder links not followed")
            << false << QStringList{A} << QStringList{} << QStringList{AlbumA, AlbumB, OLink, P2};
        QTest::newRow("two roots, a sibling with a longer name is outside")
            << true << Desktop << QStringList{}
            << QStringList{QStringLiteral("area/Desktop/P2/p.txt"), Ext, OLink, AlbumA, AlbumB};
        QTest::newRow("two roots, a sibling not followed")
            << false << Desktop << QStringList{} << QStringList{OLink, AlbumA, AlbumB};
        // What the user names is searched, link or not.
        QTest::newRow("a link root alone is walked under its name")
            << true << AlbumsLink << QStringList{} << AlbumsByLink;
        QTest::newRow("a link root is walked when links are not followed")
            << false << AlbumsLink << QStringList{} << AlbumsByLink;
        QTest::newRow("a link root into another root is left to it")
            << true
            << QStringList{A + QStringLiteral("Desktop/Albums"), A + QStringLiteral("Desktop/a-link.jpg"),
                           A + QStringLiteral("Pictures")}
            << QStringList{} << QStringList{AlbumA, AlbumB};
        QTest::newRow("a file link root alone is listed")
            << false << QStringList{A + QStringLiteral("Desktop/a-link.jpg")} << QStringList{}
            << QStringList{QStringLiteral("area/Desktop/a-link.jpg")};
        QTest::newRow("a link never leads into an excluded folder")
            << true << QStringList{A + QStringLiteral("Desktop")} << QStringList{A + QStringLiteral("Pictures")}
            << QStringList{Ext, OLink, QStringLiteral("area/Desktop/P2/p.txt")};
    }
    // Folder links show the real paths of what the area holds anyway; each row also shows
    // that no file is listed twice.
    void folderAndFileLinks()
    {
        QFETCH(bool, follow);
        QFETCH(QStringList, roots);
        QFETCH(QStringList, excluded);
        QFETCH(QStringList, expected);
        auto *W = new TScanThread;
        W->Roots = roots;
        W->ExcludedDirs = excluded;
        W->FollowFolderLinks = follow;
        const TOutcome Out = Search(W, L.Root());
        QVERIFY(Out.Destroyed);
        expected.sort();
        QCOMPARE(Out.Listed(), expected);
        QSet<QPair<quint64, quint64>> Seen;
        for (const TFound &F : Out.Files)
            Seen.insert({F.Device, F.Inode});
        QCOMPARE(Seen.size(), Out.Files.size());
    }

    void listing_data()
    {
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QStringList>("masks");
        QTest::addColumn<qint64>("minSize");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<QStringList>("expected");
        const QString R = T.Root();
        const QStringList All{QStringLiteral(".hidden/inside.txt"), QStringLiteral("Data/B.PNG"),
                              QStringLiteral("Data/a.jpg"), QStringLiteral("Data/c.jpeg"),
                              QStringLiteral("Data2/.dotfile"), QStringLiteral("Data2/empty.txt"),
                              QStringLiteral("Win/w.txt"), QStringLiteral("Windows/sys.dll")};
        const QStringList None;
        QTest::newRow("everything, hidden included") << QStringList{R} << None << None << -1LL << -1LL << All;
        QTest::newRow("single file root in an excluded folder")
            << QStringList{R + QStringLiteral("Data/a.jpg")} << QStringList{R + QStringLiteral("Data/")} << None
            << -1LL << -1LL << QStringList{QStringLiteral("Data/a.jpg")};
        QTest::newRow("root equal to exclusion, no delimiter")
            << QStringList{R + QStringLiteral("Data")} << QStringList{R + QStringLiteral("Data")} << None << -1LL
            << -1LL << None;
        QTest::newRow("root equal to exclusion, delimiter")
            << QStringList{R + QStringLiteral("Data/")} << QStringList{R + QStringLiteral("Data/")} << None << -1LL
            << -1LL << None;
        // An entry takes whole folder names: "Win" never takes "Windows", "Data" never "Data2";
        // a name in another case is another folder.
        QTest::newRow("whole folder name")
            << QStringList{R} << QStringList{R + QStringLiteral("Win")} << None << -1LL << -1LL
            << QStringList{All[0], All[1], All[2], All[3], All[4], All[5], All[7]};
        QTest::newRow("a name in another case takes nothing")
            << QStringList{R} << QStringList{R + QStringLiteral("wIN"), R + QStringLiteral("data")} << None << -1LL
            << -1LL << All;
        QTest::newRow("delimiter keeps Data2")
            << QStringList{R} << QStringList{R + QStringLiteral("Data/")} << None << -1LL << -1LL
            << QStringList{All[0], All[4], All[5], All[6], All[7]};
        QTest::newRow("no delimiter keeps Data2 too")
            << QStringList{R} << QStringList{R + QStringLiteral("Data")} << None << -1LL << -1LL
            << QStringList{All[0], All[4], All[5], All[6], All[7]};
        QTest::newRow("a shorter name takes nothing")
            << QStringList{R} << QStringList{R + QStringLiteral("Dat"), R + QStringLiteral("Win/w")} << None << -1LL
            << -1LL << All;
        QTest::newRow("a folder below a root, the longer name walked")
            << QStringList{R} << QStringList{R + QStringLiteral("Data2/"), R + QStringLiteral(".hidden")} << None
            << -1LL << -1LL << QStringList{All[1], All[2], All[3], All[6], All[7]};
        QTest::newRow("masks") << QStringList{R} << None << QStringList{QStringLiteral("*.png"), QStringLiteral("*.jpg")}
                               << -1LL << -1LL << QStringList{All[1], All[2]};
        QTest::newRow("only empty files") << QStringList{R} << None << None << 0LL << 0LL << QStringList{All[5]};
        QTest::newRow("min above max") << QStringList{R} << None << None << 5LL << 2LL << None;
        QTest::newRow("bounds inclusive") << QStringList{R} << None << None << 2LL << 3LL
                                          << QStringList{All[1], All[3], All[7]};
        QTest::newRow("root that does not exist")
            << QStringList{R + QStringLiteral("nowhere"), QString()} << None << None << -1LL << -1LL << None;
    }
    void listing()
    {
        QFETCH(QStringList, roots);
        QFETCH(QStringList, excluded);
        QFETCH(QStringList, masks);
        QFETCH(qint64, minSize);
        QFETCH(qint64, maxSize);
        QFETCH(QStringList, expected);
        const TOutcome Out = Search(roots, excluded, T.Root(), masks, minSize, maxSize);
        QVERIFY(Out.Destroyed);
        QCOMPARE(Out.Listed(), expected);
        std::lock_guard<std::mutex> Lock(ScanStatusLock);
        QCOMPARE(ScanStatus.Files, int32_t(expected.size()));
    }

    // A kept place inside an excluded folder is listed when it is a root; the walk from above
    // still skips the excluded folder whole. A kept place does not outweigh an entry inside it.
    void keptPlaceInsideExclusion()
    {
        TestTree K;
        K.File(QStringLiteral("run/media/usb/photo.jpg"), "photo");
        K.File(QStringLiteral("run/lock/x.lock"), "lock");
        K.File(QStringLiteral("home.txt"), "home");
        const QStringList Excluded{K.Path(QStringLiteral("run"))};
        const QStringList Kept{K.Path(QStringLiteral("run/media"))};
        const auto Listed = [&](const QStringList &Roots, const QStringList &Excl) {
            auto *W = new TScanThread;
            W->Roots = Roots;
            W->ExcludedDirs = Excl;
            W->KeptDirs = Kept;
            return Search(W, K.Root()).Listed();
        };
        QCOMPARE(Listed({K.Path(QStringLiteral("run/media/usb"))}, Excluded),
                 QStringList{QStringLiteral("run/media/usb/photo.jpg")});
        QCOMPARE(Listed({K.Root()}, Excluded), QStringList{QStringLiteral("home.txt")});
        QCOMPARE(Listed({K.Path(QStringLiteral("run/lock"))}, Excluded), QStringList());
        QCOMPARE(Listed({K.Path(QStringLiteral("run/media/usb"))}, Excluded + QStringList{K.Path(QStringLiteral("run/media/usb/"))}),
                 QStringList());
    }

    // Odd names are listed as they are, names that are not UTF-8 among them; FIFOs, sockets
    // and dangling links are not. Links out of the area are followed when asked, a loop only
    // once, and a file met under two paths is compared once.
    void oddEntries()
    {
        TestTree O;
        const QStringList Names{QStringLiteral("with space.txt"), QStringLiteral("quote\"'.txt"),
                                QStringLiteral("new\nline.txt"), QStringLiteral("ünïcødé.txt")};
        for (const QString &N : Names)
            O.File(QStringLiteral("odd/") + N, "same content");
        const QByteArray Odd = QFile::encodeName(O.Path(QStringLiteral("odd/")));
        const QByteArray BadPath = Odd + QByteArray("bad\xff\xfe.txt");
        FILE *F = std::fopen(BadPath.constData(), "w");
        QVERIFY(F);
        std::fputs("same content", F);
        std::fclose(F);
        QCOMPARE(::mkfifo(QByteArray(Odd + "fifo").constData(), 0600), 0);
        const int S = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un Addr{};
        Addr.sun_family = AF_UNIX;
        const QByteArray SockPath = Odd + QByteArray("sock");
        if (SockPath.size() < qsizetype(sizeof(Addr.sun_path))) {
            std::memcpy(Addr.sun_path, SockPath.constData(), size_t(SockPath.size()));
            QCOMPARE(::bind(S, reinterpret_cast<sockaddr *>(&Addr), sizeof(Addr)), 0);
        }
        TestTree Away; // outside the area: walked through the links, under their names
        Away.File(QStringLiteral("real/target.bin"), "linked content");
        Away.File(QStringLiteral("real/copy.bin"), "linked content");
        QVERIFY(QFile::link(Away.Path(QStringLiteral("real")), O.Path(QStringLiteral("odd/dirlink"))));
        QVERIFY(QFile::link(Away.Path(QStringLiteral("real")), O.Path(QStringLiteral("odd/dirlink2"))));
        QVERIFY(QFile::link(Away.Root(), Away.Path(QStringLiteral("real/loop"))));
        QVERIFY(QFile::link(O.Path(QStringLiteral("missing")), O.Path(QStringLiteral("odd/dangling"))));

        auto *W = new TScanThread;
        W->Roots = {O.Root()};
        W->FollowFolderLinks = true;
        const TOutcome Out = Search(W, O.Root());
        ::close(S);
        ::unlink(BadPath.constData()); // a name Qt cannot remove
        QVERIFY(Out.Destroyed);
        QStringList Expected;
        for (const QString &N : Names)
            Expected << QStringLiteral("odd/") + N;
        Expected << QStringLiteral("odd/") + PathFromBytes("bad\xff\xfe.txt");
        Expected << QStringLiteral("odd/dirlink/copy.bin") << QStringLiteral("odd/dirlink/target.bin")
                 << QStringLiteral("odd/dirlink2/copy.bin") << QStringLiteral("odd/dirlink2/target.bin");
        // Through real/loop the walk reaches "real" again: not entered, it is on the path.
        Expected.sort();
        QCOMPARE(Out.Listed(), Expected);
        // Four odd names form one group; the two files listed twice form one group of two
        // paths of different files, and their second paths are not opened.
        QMap<QString, TFound> ByPath;
        for (const TFound &Found : Out.Files)
            ByPath.insert(Found.Path, Found);
        for (const QString &N : Names)
            QCOMPARE(ByPath[QStringLiteral("odd/") + N].Kind, int32_t(fkDuplicate));
        QCOMPARE(ByPath[QStringLiteral("odd/") + PathFromBytes("bad\xff\xfe.txt")].Kind, int32_t(fkDuplicate));
        int NotOpened = 0;
        QSet<QString> Grouped;
        for (const TFound &Found : Out.Files) {
            if (Found.Size == qint64(sizeof("linked content") - 1)) {
                NotOpened += Found.Kind == fkNotOpened;
                if (Found.Kind == fkDuplicate)
                    Grouped << Found.Path.section(QLatin1Char('/'), -1);
            }
        }
        QCOMPARE(NotOpened, 2);
        QCOMPARE(Grouped, (QSet<QString>{QStringLiteral("copy.bin"), QStringLiteral("target.bin")}));
    }

    void trashAndTemporaryFiles_data()
    {
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("copies"); // files found to have a copy
        const QString R = FPlace;
        const QString HomeTrash = HomeTrashFolder();
        QCOMPARE(HomeTrash, R + QStringLiteral("home/.local/share/Trash"));
        if (!QFileInfo::exists(R + QStringLiteral("usb"))) {
            // One content everywhere: a trashed or temporary copy would join the live group.
            const QByteArray Same("the same content");
            for (const char *Path : {"usb/live/a.txt", "usb/live/b.txt", "usb/.Trash-1000/files/a.txt",
                                     "usb/.Trash/1000/files/a.txt", "usb/live/.paxmere-abc123.swap",
                                     "usb/live/.paxmere-xyz.part", "usb/live/.paxmere-q1.del",
                                     "usb/.Trashcan/c.txt", "home/notes/a.txt"})
                Put(R + QLatin1String(Path), Same);
            Put(HomeTrash + QStringLiteral("/files/a.txt"), Same);
            Put(HomeTrash + QStringLiteral("/info/a.txt.trashinfo"), "[Trash Info]\n");
            // Links met by the walk that lead into a trash: a folder and a file.
            QVERIFY(QFile::link(R + QStringLiteral("usb/.Trash-1000/files"), R + QStringLiteral("usb/live/old")));
            QVERIFY(QFile::link(R + QStringLiteral("usb/.Trash/1000/files/a.txt"),
                                R + QStringLiteral("usb/live/link.txt")));
            // The data folder reached by a link: the walk resolves where its folders really are.
            QVERIFY(QFile::link(R + QStringLiteral("home/.local/share"), R + QStringLiteral("share-link")));
        }
        const QString LiveA = QStringLiteral("usb/live/a.txt");
        const QString LiveB = QStringLiteral("usb/live/b.txt");
        const QString Near = QStringLiteral("usb/.Trashcan/c.txt"); // not a trash name
        const QString Notes = QStringLiteral("home/notes/a.txt");
        QTest::newRow("a device") << QStringList{R + QStringLiteral("usb")} << QStringList{Near, LiveA, LiveB} << 3;
        QTest::newRow("everything") << QStringList{R} << QStringList{Notes, Near, LiveA, LiveB} << 4;
        QTest::newRow("the home folder above its trash")
            << QStringList{R + QStringLiteral("home")} << QStringList{Notes} << 0;
        QTest::newRow("links from a live folder into trashes")
            << QStringList{R + QStringLiteral("usb/live")} << QStringList{LiveA, LiveB} << 2;
        QTest::newRow("the data folder spelled with a dot")
            << QStringList{R + QStringLiteral("home/./.local/share")} << QStringList{} << 0;
        QTest::newRow("the data folder through a link")
            << QStringList{R + QStringLiteral("share-link")} << QStringList{} << 0;
        // What the user names is searched, trash or not.
        QTest::newRow("a start path that is a device's trash")
            << QStringList{R + QStringLiteral("usb/.Trash-1000")}
            << QStringList{QStringLiteral("usb/.Trash-1000/files/a.txt")} << 0;
        QTest::newRow("a start path inside a shared trash")
            << QStringList{R + QStringLiteral("usb/.Trash/1000/files")}
            << QStringList{QStringLiteral("usb/.Trash/1000/files/a.txt")} << 0;
        QTest::newRow("a start path that is the user's trash")
            << QStringList{HomeTrash}
            << QStringList{QStringLiteral("home/.local/share/Trash/files/a.txt"),
                           QStringLiteral("home/.local/share/Trash/info/a.txt.trashinfo")} << 0;
        QTest::newRow("a trash named beside a live folder")
            << QStringList{R + QStringLiteral("usb/live"), R + QStringLiteral("usb/.Trash-1000/files")}
            << QStringList{QStringLiteral("usb/.Trash-1000/files/a.txt"), LiveA, LiveB} << 3;
        // A temporary file is never a search result, even named on its own.
        QTest::newRow("a temporary file as a start path")
            << QStringList{R + QStringLiteral("usb/live/.paxmere-abc123.swap")} << QStringList{} << 0;
    }
    // Files in trash folders and the program's own temporary files are never listed by a
    // walk, so they can never be the copy that is kept; the live copies form their group.
    void trashAndTemporaryFiles()
    {
        QFETCH(QStringList, roots);
        QFETCH(QStringList, expected);
        QFETCH(int, copies);
        const TOutcome Out = Search(roots, {}, FPlace);
        QVERIFY(Out.Destroyed);
        expected.sort();
        QCOMPARE(Out.Listed(), expected);
        QStringList Copies;
        for (const TFound &F : Out.Files)
            if (F.Kind == fkDuplicate)
                Copies << F.Path;
        QCOMPARE(Copies.size(), copies);
    }

    void deepTree()
    {
        TestTree D;
        QString Rel;
        for (int I = 0; I < 300; ++I)
            Rel += QStringLiteral("d/");
        D.File(Rel + QStringLiteral("bottom.txt"), "deep");
        const TOutcome Out = Search({D.Root()}, {}, D.Root());
        QCOMPARE(Out.Listed(), QStringList{Rel + QStringLiteral("bottom.txt")});
    }

    // With few file descriptors most folders cannot stay open: their files are opened from
    // the nearest open folder above them, and the outcome is the same as with many.
    void fewOpenFolders()
    {
        TestTree F;
        QString Deep;
        for (int I = 0; I < 40; ++I) {
            Deep += QStringLiteral("deep %1/").arg(I);
            const QString Wide = QStringLiteral("wide/w%1/").arg(I);
            F.File(Deep + QStringLiteral("same.txt"), "identical");
            F.File(Wide + QStringLiteral("same.txt"), "identical");
            F.File(Wide + QStringLiteral("ü %1").arg(I), QByteArray("other").append(char('a' + I % 3)));
            for (int K = 0; K <= I % 3; ++K)
                F.File(Deep + QStringLiteral("f%1").arg(K), QByteArray("k").append(char('0' + K)));
        }
        const auto Outcome = [&F] {
            QStringList Lines;
            for (const TFound &R : Search({F.Root()}, {}, F.Root()).Files)
                Lines << QStringLiteral("%1 %2 %3").arg(R.Path).arg(R.Kind).arg(R.Group);
            return Lines;
        };
        const QStringList Many = Outcome();
        QCOMPARE(Many.filter(QStringLiteral(" 3 ")).size(), Many.size()); // every file has a copy
        rlimit Old{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &Old), 0);
        rlimit Few = Old;
        Few.rlim_cur = 160; // room for a dozen open folders among the 123
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &Few), 0);
        ResetStatus();
        const QStringList Limited = Outcome();
        ::setrlimit(RLIMIT_NOFILE, &Old);
        QCOMPARE(Limited, Many);
    }

    void unreadableFolderIsSkipped()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not apply to root");
        TestTree U;
        U.File(QStringLiteral("open/a.txt"), "a");
        U.File(QStringLiteral("closed/b.txt"), "b");
        const QByteArray Closed = QFile::encodeName(U.Path(QStringLiteral("closed")));
        QCOMPARE(::chmod(Closed.constData(), 0), 0);
        const TOutcome Out = Search({U.Root()}, {}, U.Root());
        ::chmod(Closed.constData(), 0700);
        QCOMPARE(Out.Listed(), QStringList{QStringLiteral("open/a.txt")});
    }

    // Notices run on the main thread with the step of the moment; the worker releases
    // itself; counters and the packed time of the files are set.
    void noticesCountersAndAge()
    {
        TestTree N;
        N.File(QStringLiteral("a"), "copy");
        N.File(QStringLiteral("b"), "copy");
        N.File(QStringLiteral("c"), "diff");
        N.File(QStringLiteral("d"), "longer");
        N.SetMTime(QStringLiteral("a"), 1700000000);
        const TOutcome Out = Search({N.Root()}, {}, N.Root());
        QVERIFY(Out.Destroyed);
        QVERIFY(Out.NoticesOnMainThread);
        QCOMPARE(Out.StepsSeen, (QList<uint8_t>{3, 3}));
        QVERIFY(!ScanStatus.ThreadWorking);
        {
            std::lock_guard<std::mutex> Lock(ScanStatusLock);
            QCOMPARE(ScanStatus.Files, 4);
            QCOMPARE(ScanStatus.AllFilesSize, 18);
            QCOMPARE(ScanStatus.FilesRead, 4);
            QCOMPARE(ScanStatus.FilesFound, 2);
            QCOMPARE(ScanStatus.DuplicateSize, 8);
        }
        for (const TFound &F : Out.Files)
            if (F.Path == QLatin1String("a"))
                QCOMPARE(F.Age, PackDosDateTime(1700000000));
        QCOMPARE(Out.Files.last().Path, QStringLiteral("d")); // size order
    }

    // With KeepOnlyCopies the worker hands over exactly the copies of a full search, group
    // after group in group-number order and list order within each, and nothing else.
    void keepOnlyCopies()
    {
        TestTree N;
        N.File(QStringLiteral("x/a1"), "aaaa"); // two groups of one size, listed interleaved
        N.File(QStringLiteral("x/b1"), "bbbb");
        N.File(QStringLiteral("y/a2"), "aaaa");
        N.File(QStringLiteral("y/b2"), "bbbb");
        N.File(QStringLiteral("y/c1"), "cccc");
        N.File(QStringLiteral("z/a3"), "aaaa");
        N.File(QStringLiteral("z/long1"), "longer");
        N.File(QStringLiteral("z/long2"), "longer");
        N.File(QStringLiteral("z/unique"), "unique one");
        const TOutcome Full = Search({N.Root()}, {}, N.Root());
        QList<TFound> Expected;
        for (const TFound &F : Full.Files)
            if (F.Kind == fkDuplicate)
                Expected << F;
        std::stable_sort(Expected.begin(), Expected.end(),
                         [](const TFound &A, const TFound &B) { return A.Group < B.Group; });
        QCOMPARE(Expected.size(), 7);

        ResetStatus();
        auto *W = new TScanThread;
        W->Roots = {N.Root()};
        W->KeepOnlyCopies = true;
        const TOutcome Only = Search(W, N.Root());
        QVERIFY(Only.Destroyed);
        QVERIFY(Only.Files.isEmpty());
        const auto PathsAndGroups = [](const QList<TFound> &Found) {
            QStringList Lines;
            for (const TFound &F : Found)
                Lines << QStringLiteral("%1 %2").arg(F.Path).arg(F.Group);
            return Lines;
        };
        QCOMPARE(PathsAndGroups(Only.Copies), PathsAndGroups(Expected));
        QCOMPARE(Only.ListedCount, int32_t(Full.Files.size()));
    }

    // A paused walk lists nothing until resumed, then lists everything once; a cancelled
    // search still sends both notices.
    void pauseAndCancel()
    {
        auto *W = new TScanThread;
        W->Roots = {T.Root()};
        ScanStatus.Pause = true;
        const TOutcome Paused = Search(W, T.Root(), [] {
            QTest::qWait(120);
            {
                std::lock_guard<std::mutex> Lock(ScanStatusLock);
                QCOMPARE(ScanStatus.Files, 0);
            }
            ScanStatus.Pause = false;
        });
        QCOMPARE(Paused.Files.size(), 8);
        const QStringList Listed = Paused.Listed();
        QCOMPARE(QSet<QString>(Listed.begin(), Listed.end()).size(), 8);

        ResetStatus();
        ScanStatus.CancelProcess = true;
        const TOutcome Cancelled = Search({T.Root()}, {}, T.Root());
        QVERIFY(Cancelled.Destroyed);
        QCOMPARE(Cancelled.StepsSeen, (QList<uint8_t>{3, 3}));
        QVERIFY(Cancelled.Files.isEmpty());
        ScanStatus.CancelProcess = false;
    }

    void packedTime_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<quint32>("packed");
        // With TZ=UTC: date = (year-1980)<<9 | month<<5 | day; time = h<<11 | m<<5 | s/2.
        QTest::newRow("1980-01-01") << 315532800LL << ((0u << 9 | 1u << 5 | 1u) << 16);
        QTest::newRow("before 1980 clamps") << 0LL << ((0u << 9 | 1u << 5 | 1u) << 16);
        QTest::newRow("2024-02-29 13:45:31")
            << 1709214331LL << ((44u << 9 | 2u << 5 | 29u) << 16 | (13u << 11 | 45u << 5 | 15u));
        QTest::newRow("after 2107 clamps")
            << 4354819200LL << ((127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u));
    }
    void packedTime()
    {
        QFETCH(qint64, time);
        QFETCH(quint32, packed);
        QCOMPARE(quint32(PackDosDateTime(std::time_t(time))), packed);
    }
};

int main(int argc, char *argv[])
{
    qputenv("TZ", "UTC");
    tzset();
    // The user's trash lives in a temporary tree, from before anything reads standard paths.
    QTemporaryDir Place;
    if (!Place.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(Place.path() + QStringLiteral("/home/.local/share")));
    QCoreApplication App(argc, argv);
    TestScanThread Test(Place.path());
    return QTest::qExec(&Test, argc, argv);
}
#include "tst_scanthread.moc"

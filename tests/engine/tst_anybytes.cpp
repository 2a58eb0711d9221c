#include "ByteNamesTree.h"
#include "clScanThread.h"
#include "plPathBytes.h"
#include "srTypes.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

// The search on names in any bytes and on places it cannot read: the groups fdupes finds,
// every path back byte for byte, and each unreadable place named with its reason.
class TestAnyBytes : public QObject
{
    Q_OBJECT

    struct TResult
    {
        ByteNamesTree::TGroups Groups;
        int64_t Unread = 0;
        std::vector<TUnreadPlace> Places;
    };

    // Runs a search over Roots and waits for the worker to release itself.
    static TResult Search(const QStringList &Roots)
    {
        ScanStatus.CancelProcess = false;
        ScanStatus.Pause = false;
        TResult Out;
        auto *W = new TScanThread;
        W->KeepOnlyCopies = true;
        W->Roots = Roots;
        W->SetOnFinish([&Out](TScanThread *T) {
            QMap<int32_t, QSet<QByteArray>> ByGroup;
            for (TFileData *R : std::exchange(T->Copies, {})) {
                ByGroup[R->gID] << PathToBytes(R->FullPath());
                delete R;
            }
            for (const QSet<QByteArray> &G : std::as_const(ByGroup))
                Out.Groups << G;
            Out.Unread = T->Unreadable.Count();
            Out.Places = T->Unreadable.Kept();
        });
        QSignalSpy Gone(W, &QObject::destroyed);
        W->Start();
        if (!Gone.wait(30000))
            qFatal("the search did not end");
        return Out;
    }

private slots:
    void sameGroupsAsFdupes()
    {
        ByteNamesTree Tree;
        QVERIFY(Tree.IsValid());
        const TResult Found = Search({Tree.RootPath()});
        QCOMPARE(Found.Unread, int64_t(0));
        QCOMPARE(Found.Groups, Tree.Groups());
        // Every path handed over names the very file made.
        for (const QSet<QByteArray> &G : Found.Groups)
            for (const QByteArray &Path : G)
                QVERIFY2(ExistsBytes(Path), Path.toPercentEncoding("/").constData());
        ByteNamesTree::TGroups ByFdupes;
        if (!Tree.FdupesGroups(ByFdupes))
            QSKIP("fdupes is not installed");
        QCOMPARE(ByFdupes, Found.Groups);
    }

    // A root below a folder named in stray bytes is searched under its exact name.
    void rootOfStrayBytes()
    {
        ByteNamesTree Tree;
        const QString Root = PathFromBytes(Tree.Under("dir\xFF"));
        QVERIFY(PathHasStrayBytes(Root));
        const TResult Found = Search({Root});
        ByteNamesTree::TGroups Inside;
        for (const QSet<QByteArray> &G : Tree.Groups()) {
            QSet<QByteArray> Part;
            for (const QByteArray &Path : G)
                if (Path.startsWith(Tree.Under("dir\xFF/")))
                    Part << Path;
            if (Part.size() > 1)
                Inside << Part;
        }
        QCOMPARE(Found.Groups, Inside);
    }

    // Folders and files the user may not read (a mode-000 folder, a mode-000 file with copies
    // of its size, a folder of stray bytes among them) are counted and named with the system's
    // reason, and the rest is searched. The search runs with the file-system rights of an
    // unprivileged user: new threads take them from the thread that starts them.
    void unreadablePlaces()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to take another user's file-system rights");
        ByteNamesTree Tree;
        const QByteArray Root = Tree.Root();
        Tree.Write("closed/inside.bin", "latin-1 copy\n");
        Tree.Write("closed\xE9/inside.bin", "latin-1 copy\n");
        const QByteArray Locked = Tree.Write("locked.bin", "latin-1 copy\n");
        QCOMPARE(::chmod(Root.constData(), 0755), 0);
        QCOMPARE(::chmod(Tree.Under("closed").constData(), 0), 0);
        QCOMPARE(::chmod(Tree.Under("closed\xE9").constData(), 0), 0);
        QCOMPARE(::chmod(Locked.constData(), 0), 0);
        constexpr uid_t Nobody = 65534;
        ::setfsgid(Nobody);
        ::setfsuid(Nobody);
        const TResult Found = Search({Tree.RootPath()});
        ::setfsuid(0);
        ::setfsgid(0);
        QCOMPARE(int(::setfsuid(uid_t(-1))), 0);
        QCOMPARE(Found.Unread, int64_t(3));
        QCOMPARE(int(Found.Places.size()), 3);
        QCOMPARE(Found.Places[0].Path, PathFromBytes(Tree.Under("closed")));
        QCOMPARE(Found.Places[1].Path, PathFromBytes(Tree.Under("closed\xE9")));
        QCOMPARE(Found.Places[2].Path, PathFromBytes(Locked));
        for (const TUnreadPlace &Place : Found.Places)
            QCOMPARE(Place.Reason, QStringLiteral("Permission denied"));
        // What could be read is grouped as ever.
        QCOMPARE(Found.Groups, Tree.Groups());
        QCOMPARE(UnreadListText(Found.Places, Found.Unread, 2),
                 PathForDisplay(Found.Places[0].Path) + QStringLiteral(" \u2014 Permission denied\n")
                     + PathForDisplay(Found.Places[1].Path) + QStringLiteral(" \u2014 Permission denied\nand 1 more."));
    }

    // A root that is gone by the time the search starts is told, not passed over in silence.
    void rootThatIsGone()
    {
        ByteNamesTree Tree;
        const QString Gone = PathFromBytes(Tree.Under("gone\xE9"));
        const TResult Found = Search({Gone, Tree.RootPath()});
        QCOMPARE(Found.Unread, int64_t(1));
        QCOMPARE(Found.Places[0].Path, Gone);
        QCOMPARE(Found.Places[0].Reason, QStringLiteral("No such file or directory"));
        QCOMPARE(Found.Groups, Tree.Groups());
    }

    // Only the first places are kept; all are counted.
    void keepsTheFirst()
    {
        TUnreadPlaces Places;
        for (size_t I = 0; I < TUnreadPlaces::kKept + 5; ++I)
            Places.Add(QStringLiteral("/p%1").arg(I, 5, 10, QLatin1Char('0')), EACCES);
        QCOMPARE(Places.Count(), int64_t(TUnreadPlaces::kKept + 5));
        QCOMPARE(Places.Kept().size(), TUnreadPlaces::kKept);
        QCOMPARE(UnreadListText(Places.Kept(), Places.Count()).count(u'\n'), 20);
        QVERIFY(UnreadListText(Places.Kept(), Places.Count()).endsWith(QStringLiteral("and 985 more.")));
    }
};

QTEST_GUILESS_MAIN(TestAnyBytes)
#include "tst_anybytes.moc"

#include "ReferenceCompare.h"
#include "TestTree.h"
#include "clCompareRuns.h"
#include "plFileIO.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <memory>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The lock-step comparison against the plain pairwise one on generated runs, and the cases
// where files change between listing and comparing.
class TestCompare : public QObject
{
    Q_OBJECT

    struct TListed
    {
        std::vector<std::unique_ptr<TFileData>> Records;
        TIDSortedList List;
    };

    static void ResetStatus()
    {
        ScanStatus.CancelProcess = false;
        ScanStatus.Pause = false;
        ScanStatus.FilesFound = 0;
        ScanStatus.DuplicateSize = 0;
        ScanStatus.FilesRead = 0;
    }

    // Lists the given files in this order, with their identity, as the walk would.
    static void List(const QStringList &Paths, TListed &Out)
    {
        for (const QString &P : Paths) {
            auto Rec = std::make_unique<TFileData>();
            const qsizetype Slash = P.lastIndexOf(QLatin1Char('/'));
            Rec->Dir = P.left(Slash + 1);
            Rec->Name = P.mid(Slash + 1);
            const TPathInfo Info = StatPath(QFile::encodeName(P).constData());
            Rec->Size = Info.Size;
            Rec->Device = Info.Device;
            Rec->Inode = Info.Inode;
            Out.List.AppendUnsorted(Rec.get(), Rec->Size);
            Out.Records.push_back(std::move(Rec));
        }
        Out.List.SortByKey();
    }

    static QByteArray RandomBytes(QRandomGenerator &R, qsizetype N)
    {
        QByteArray B(N, Qt::Uninitialized);
        for (qsizetype I = 0; I < N; ++I)
            B[I] = char(R.bounded(256));
        return B;
    }

    // Runs of one size made of a few originals, their copies, and near-copies that differ in
    // one byte at a place where a block or probe starts or ends.
    static QStringList MakeRuns(TestTree &T, quint32 Seed)
    {
        QRandomGenerator R(Seed);
        const QList<qint64> Sizes{0, 1, 100, 4096, 65535, 65536, 65537, 131072, 131073,
                                  262144, 262145, 600000, 2000000};
        QStringList Paths;
        int N = 0;
        for (const qint64 Size : Sizes) {
            QList<QByteArray> Originals;
            for (int K = 0; K < 3; ++K)
                Originals << RandomBytes(R, Size);
            const int Members = 2 + int(R.bounded(6));
            for (int M = 0; M < Members; ++M) {
                QByteArray Content = Originals[int(R.bounded(3))];
                const QList<qint64> Places{0, Size - 1, 65535, 65536, Size / 2, Size - 8192, 262143, 262144};
                if (Size > 0 && R.bounded(3) == 0) {
                    const qint64 At = Places[int(R.bounded(int(Places.size())))];
                    if (At >= 0 && At < Size)
                        Content[At] = char(Content[At] ^ 0x5A);
                }
                Paths << T.File(QStringLiteral("d%1/f%2").arg(N % 5).arg(N), Content);
                ++N;
            }
        }
        // A long run: many distinct files, several copies of two, and one hard link.
        const QByteArray Common = RandomBytes(R, 5000), Other = RandomBytes(R, 5000);
        for (int M = 0; M < 300; ++M) {
            const QByteArray Content = M % 7 == 0 ? Common : M % 11 == 0 ? Other : RandomBytes(R, 5000);
            Paths << T.File(QStringLiteral("long/f%1").arg(M), Content);
        }
        const QString Linked = T.Path(QStringLiteral("long/hardlink"));
        if (::link(QFile::encodeName(Paths.last()).constData(), QFile::encodeName(Linked).constData()) == 0)
            Paths << Linked;
        Paths << T.Path(QStringLiteral("long/vanished")); // listed, then gone
        return Paths;
    }

private slots:
    void agreesWithPairwise_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("memory");
        QTest::newRow("one thread") << 1u << 1 << (16 << 20);
        QTest::newRow("two threads") << 2u << 2 << (16 << 20);
        // A small budget sends the long run through hashing and exact peeling.
        QTest::newRow("tight memory") << 3u << 2 << (200 << 10);
        QTest::newRow("tight memory, other seed") << 4u << 1 << (96 << 10);
    }
    void agreesWithPairwise()
    {
        QFETCH(quint32, seed);
        QFETCH(int, threads);
        QFETCH(int, memory);
        TestTree T;
        const QStringList Paths = MakeRuns(T, seed);
        TListed Fast, Slow;
        List(Paths, Fast);
        List(Paths, Slow);
        ResetStatus();
        CompareCandidates(Fast.List, TCompareOptions{threads, size_t(memory)});
        const TReferenceResult Ref = ReferenceCompare(Slow.List);
        int Groups = 0;
        for (int32_t I = 0; I < Fast.List.Count(); ++I) {
            const TFileData *A = Fast.List.GetItem(I);
            const TFileData *B = Slow.List.GetItem(I);
            QCOMPARE(A->FullPath(), B->FullPath());
            QCOMPARE(A->kind, B->kind);
            QCOMPARE(A->gID, B->gID);
            Groups = std::max(Groups, A->gID + 1);
        }
        QVERIFY(Groups > 10); // the fixture really has groups
        QCOMPARE(ScanStatus.FilesFound, Ref.FilesFound);
        QCOMPARE(ScanStatus.DuplicateSize, Ref.DuplicateSize);
        QCOMPARE(ScanStatus.FilesRead, Ref.FilesRead);
    }

    // With few file handles, members of a long run are closed between blocks and opened
    // again; the result must not change.
    void fewFileHandles()
    {
        TestTree T;
        QRandomGenerator R(7);
        const QByteArray A = RandomBytes(R, 300000), B = RandomBytes(R, 300000);
        QStringList Paths;
        for (int M = 0; M < 60; ++M) {
            QByteArray Content = M % 3 == 0 ? A : M % 3 == 1 ? B : RandomBytes(R, 300000);
            if (M % 10 == 4)
                Content[299999] = char(Content[299999] ^ 1); // a near-copy of B
            Paths << T.File(QStringLiteral("f%1").arg(M), Content);
        }
        TListed Fast, Slow;
        List(Paths, Fast);
        List(Paths, Slow);
        rlimit Old{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &Old), 0);
        rlimit Few = Old;
        Few.rlim_cur = 80;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &Few), 0);
        ResetStatus();
        CompareCandidates(Fast.List, TCompareOptions{2, 16u << 20});
        ::setrlimit(RLIMIT_NOFILE, &Old);
        const TReferenceResult Ref = ReferenceCompare(Slow.List);
        for (int32_t I = 0; I < Fast.List.Count(); ++I) {
            QCOMPARE(Fast.List.GetItem(I)->kind, Slow.List.GetItem(I)->kind);
            QCOMPARE(Fast.List.GetItem(I)->gID, Slow.List.GetItem(I)->gID);
        }
        QCOMPARE(ScanStatus.FilesFound, Ref.FilesFound);
        QCOMPARE(Ref.FilesFound, 40); // A and B with 18 copies each, two pairs of near-copies
    }

    void groupsInListOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("contents"); // in list order, all of one size
        QTest::addColumn<QList<int>>("groups");
        const QByteArray A(1000, 'a'), C(1000, 'c');
        QTest::newRow("three copies") << QList<QByteArray>{A, A, A} << QList<int>{0, 0, 0};
        QTest::newRow("A C B D") << QList<QByteArray>{A, C, A, C} << QList<int>{0, 1, 0, 1};
        QTest::newRow("empty files") << QList<QByteArray>{{}, {}, {}} << QList<int>{0, 0, 0};
        QByteArray Last(262144, 'x'), Last2 = Last;
        Last2[262143] = 'y';
        QTest::newRow("differ in last byte of a block") << QList<QByteArray>{Last, Last2} << QList<int>{-1, -1};
        QByteArray Over(262145, 'x'), Over2 = Over;
        QTest::newRow("one block and one byte") << QList<QByteArray>{Over, Over2} << QList<int>{0, 0};
        Over2[262144] = 'y';
        QTest::newRow("differ in the byte after a block") << QList<QByteArray>{Over, Over2} << QList<int>{-1, -1};
    }
    void groupsInListOrder()
    {
        QFETCH(QList<QByteArray>, contents);
        QFETCH(QList<int>, groups);
        TestTree T;
        QStringList Paths;
        for (int I = 0; I < contents.size(); ++I)
            Paths << T.File(QStringLiteral("f%1").arg(I), contents[I]);
        TListed L;
        List(Paths, L);
        ResetStatus();
        CompareCandidates(L.List);
        for (int I = 0; I < groups.size(); ++I) {
            QCOMPARE(L.List.GetItem(I)->gID, groups[I]);
            QCOMPARE(L.List.GetItem(I)->kind, groups[I] < 0 ? int32_t(fkCandidate) : int32_t(fkDuplicate));
        }
    }

    // A file that changes between listing and comparing is never grouped.
    void changedAfterListing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("kindOfChanged");
        QTest::newRow("shrinks") << QStringLiteral("shrink") << int(fkCandidate);
        QTest::newRow("grows") << QStringLiteral("grow") << int(fkCandidate);
        QTest::newRow("vanishes") << QStringLiteral("remove") << int(fkNotOpened);
        QTest::newRow("becomes a fifo") << QStringLiteral("fifo") << int(fkCandidate);
    }
    void changedAfterListing()
    {
        QFETCH(QString, change);
        QFETCH(int, kindOfChanged);
        for (const qint64 Size : {qint64(3000), qint64(700000)}) {
            TestTree T;
            const QByteArray Content(Size, 'z');
            const QStringList Paths{T.File(QStringLiteral("a"), Content), T.File(QStringLiteral("b"), Content),
                                    T.File(QStringLiteral("c"), Content)};
            TListed L;
            List(Paths, L);
            QFile F(Paths[1]);
            const QByteArray Native = QFile::encodeName(Paths[1]);
            if (change == QLatin1String("shrink"))
                QVERIFY(F.resize(Size - 1));
            else if (change == QLatin1String("grow"))
                QVERIFY(F.resize(Size + 1));
            else {
                QVERIFY(F.remove());
                if (change == QLatin1String("fifo"))
                    QCOMPARE(::mkfifo(Native.constData(), 0600), 0);
            }
            ResetStatus();
            CompareCandidates(L.List);
            QCOMPARE(L.List.GetItem(1)->kind, int32_t(kindOfChanged));
            QCOMPARE(L.List.GetItem(0)->gID, 0); // the other two still form their group
            QCOMPARE(L.List.GetItem(2)->gID, 0);
            QCOMPARE(ScanStatus.FilesFound, 2);
        }
    }

    // Pause holds the comparison; cancel ends it without marking the run it was in.
    void pauseThenCancel()
    {
        TestTree T;
        const QByteArray Content(5000, 'q');
        TListed L;
        List({T.File(QStringLiteral("a"), Content), T.File(QStringLiteral("b"), Content)}, L);
        ResetStatus();
        ScanStatus.Pause = true;
        std::thread Worker([&L] { CompareCandidates(L.List); });
        QTest::qWait(150);
        {
            std::lock_guard<std::mutex> Lock(ScanStatusLock);
            QCOMPARE(ScanStatus.FilesRead, 0);
        }
        ScanStatus.CancelProcess = true;
        Worker.join();
        QCOMPARE(L.List.GetItem(0)->kind, int32_t(fkCandidate));
        QCOMPARE(L.List.GetItem(1)->kind, int32_t(fkCandidate));
        QCOMPARE(ScanStatus.FilesFound, 0);
        ResetStatus();
    }

    // One run of five files of one size: copies X1 X2, copies Y1 Y2, and U unlike both.
    static QStringList TwoPairsAndOne(TestTree &T)
    {
        QRandomGenerator R(11);
        const qint64 Size = 600000; // several blocks
        const QByteArray X = RandomBytes(R, Size), Y = RandomBytes(R, Size);
        return {T.File(QStringLiteral("x1"), X), T.File(QStringLiteral("y1"), Y), T.File(QStringLiteral("x2"), X),
                T.File(QStringLiteral("y2"), Y), T.File(QStringLiteral("u"), RandomBytes(R, Size))};
    }

    // A stop in the middle of a run keeps the pair already compared to its end and drops
    // the pair still being compared.
    void stopKeepsProvenSets()
    {
        TestTree T;
        TListed L;
        List(TwoPairsAndOne(T), L);
        ResetStatus();
        TCompareOptions Options(1);
        QChar FirstPair;
        Options.BeforeRead = [&FirstPair](const TFileData &File, int64_t Offset) {
            if (Offset == 0)
                return;
            // The other pair goes on past its first block only once the first one is done.
            if (FirstPair.isNull())
                FirstPair = File.Name[0];
            else if (File.Name[0] != FirstPair)
                ScanStatus.CancelProcess = true;
        };
        CompareCandidates(L.List, Options);
        QVERIFY(ScanStatus.CancelProcess);
        for (int32_t I = 0; I < L.List.Count(); ++I) {
            const TFileData *F = L.List.GetItem(I);
            const bool Proven = F->Name[0] == FirstPair;
            QCOMPARE(F->kind, Proven ? int32_t(fkDuplicate) : int32_t(fkCandidate));
            QCOMPARE(F->gID, Proven ? 0 : -1);
        }
        QCOMPARE(ScanStatus.FilesFound, 2);
        QCOMPARE(ScanStatus.DuplicateSize, 2 * 600000);
        ResetStatus();
    }

    // The count of files passed and the name of the file being compared move while one run
    // is compared, not only when it ends.
    void progressMovesPerFile()
    {
        TestTree T;
        TListed L;
        List(TwoPairsAndOne(T), L);
        ResetStatus();
        TCompareOptions Options(1);
        QSet<int32_t> CountsSeen;
        QSet<QString> NamesSeen;
        Options.BeforeRead = [&](const TFileData &, int64_t) {
            QTest::qSleep(12); // longer than the comparer waits between two updates
            std::lock_guard<std::mutex> Lock(ScanStatusLock);
            CountsSeen << ScanStatus.FilesRead;
            NamesSeen << ScanStatus.FileOneText;
        };
        CompareCandidates(L.List, Options);
        QVERIFY2(CountsSeen.size() >= 3, "FilesRead moved only at the end of the run");
        QVERIFY(!CountsSeen.contains(5));
        QVERIFY2(NamesSeen.size() >= 3, "the status line named one file only");
        QCOMPARE(ScanStatus.FilesRead, 5);
    }

    // Two equal large files and one that differs in its first block, all of one size, and a
    // file of its own size: the bytes compared rise block by block through the run, the file
    // told apart by its first block counts whole at once, and the count ends at the bytes to
    // compare (the run's, not the lone file's). A tight memory bucketing the blocks by hash,
    // so that a block is read twice, counts it once.
    void byteProgress_data()
    {
        QTest::addColumn<int>("memory");
        QTest::newRow("blocks held in memory") << (16 << 20);
        QTest::newRow("blocks bucketed by hash") << (96 << 10);
    }
    void byteProgress()
    {
        QFETCH(int, memory);
        constexpr qint64 Size = 64 << 20;
        TestTree T;
        QByteArray Content(Size, Qt::Uninitialized);
        QRandomGenerator(31).fillRange(reinterpret_cast<quint32 *>(Content.data()), Size / 4);
        const QString A = T.File(QStringLiteral("a"), Content);
        const QString B = T.File(QStringLiteral("b"), Content);
        Content[100] = char(Content[100] ^ 0x5A);
        const QString Odd = T.File(QStringLiteral("odd"), Content);
        Content.clear();
        TListed L;
        List({A, Odd, T.File(QStringLiteral("lone"), "lone"), B}, L);
        ResetStatus();
        ScanStatus.BytesCompared = -1; // whatever an earlier search left
        ScanStatus.BytesToCompare = -1;

        struct TSample
        {
            QString Name;
            int64_t Offset;
            int64_t Compared;
            int64_t ToCompare;
        };
        QList<TSample> Samples;
        TCompareOptions Options(1, size_t(memory));
        Options.BeforeRead = [&Samples](const TFileData &File, int64_t Offset) {
            Samples << TSample{File.Name, Offset, ScanStatus.BytesCompared.load(), ScanStatus.BytesToCompare.load()};
        };
        CompareCandidates(L.List, Options);

        const int64_t Total = 3 * Size;
        QCOMPARE(ScanStatus.BytesToCompare.load(), Total);
        QCOMPARE(ScanStatus.BytesCompared.load(), Total);
        QVERIFY(Samples.size() > 100);
        QSet<int64_t> Between;
        int64_t Last = 0;
        bool PastFirstBlock = false;
        for (const TSample &S : std::as_const(Samples)) {
            QCOMPARE(S.ToCompare, Total);
            QVERIFY2(S.Compared >= Last, "the bytes compared went back");
            Last = S.Compared;
            if (S.Compared > 0 && S.Compared < Total)
                Between << S.Compared;
            if (S.Offset == 0)
                continue;
            QVERIFY2(S.Name != QLatin1String("odd"), "the file unlike the others was read past its first block");
            if (!PastFirstBlock) {
                PastFirstBlock = true;
                // The odd file counts whole; of the two others only their first block.
                QVERIFY2(S.Compared > Size && S.Compared < Size + Size / 16, qPrintable(QString::number(S.Compared)));
            }
        }
        QVERIFY(PastFirstBlock);
        QVERIFY2(Between.size() >= 50, "the bytes compared moved only a few times within the run");
        QCOMPARE(L.List.GetItem(0)->Name, QStringLiteral("lone"));
        for (int32_t I = 1; I < L.List.Count(); ++I) {
            const TFileData *F = L.List.GetItem(I);
            QCOMPARE(F->kind, F->Name == QLatin1String("odd") ? int32_t(fkCandidate) : int32_t(fkDuplicate));
        }
        ResetStatus();
    }

    // A run cut short by a cancel leaves the bytes short of the total; a run whose files are
    // gone before they are compared counts whole, as done.
    void byteProgressAtCancelAndLoss()
    {
        TestTree T;
        const QByteArray Content(300000, 'k');
        TListed L;
        List({T.File(QStringLiteral("a"), Content), T.File(QStringLiteral("b"), Content),
              T.File(QStringLiteral("c"), QByteArray(5000, 'c')), T.File(QStringLiteral("d"), QByteArray(5000, 'c'))},
             L);
        QVERIFY(QFile::remove(T.Path(QStringLiteral("c"))));
        QVERIFY(QFile::remove(T.Path(QStringLiteral("d"))));
        ResetStatus();
        CompareCandidates(L.List);
        QCOMPARE(ScanStatus.BytesToCompare.load(), 2 * 300000 + 2 * 5000);
        QCOMPARE(ScanStatus.BytesCompared.load(), ScanStatus.BytesToCompare.load());

        for (int32_t I = 0; I < L.List.Count(); ++I) {
            L.List.GetItem(I)->kind = fkCandidate;
            L.List.GetItem(I)->gID = -1;
        }
        ResetStatus();
        TCompareOptions Options(1);
        Options.BeforeRead = [](const TFileData &, int64_t Offset) {
            if (Offset > 0)
                ScanStatus.CancelProcess = true;
        };
        CompareCandidates(L.List, Options);
        QVERIFY(ScanStatus.CancelProcess);
        QVERIFY(ScanStatus.BytesCompared.load() > 0);
        QVERIFY(ScanStatus.BytesCompared.load() < ScanStatus.BytesToCompare.load());
        ResetStatus();
    }
};

QTEST_GUILESS_MAIN(TestCompare)
#include "tst_compare.moc"

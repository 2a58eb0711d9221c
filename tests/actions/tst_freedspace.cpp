#include "FileActionsFixture.h"
#include "ScratchFileSystem.h"
#include "clFreedSpace.h"
#include "plReplaceFile.h"

#include <QRandomGenerator>
#include <QtTest>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>

// The "Frees" figure of the confirmation against the space the file system really gave back
// (as df counts it), for each way of removing copies: files with a second name, copies on
// another drive, and clones on a file system that cannot make them.
class FreedSpaceTest : public QObject
{
    Q_OBJECT

    static constexpr qint64 FileSize = 1 << 20;

    // Free bytes of the file system at Path, once what was removed is written out.
    static qint64 FreeBytes(const QString &Path)
    {
        const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_DIRECTORY);
        if (Fd >= 0) {
            ::syncfs(Fd);
            ::close(Fd);
        }
        struct statvfs Fs {};
        if (::statvfs(QFile::encodeName(Path).constData(), &Fs) != 0)
            return -1;
        return qint64(Fs.f_bfree) * qint64(Fs.f_frsize);
    }

    static QByteArray Content(int Seed)
    {
        QByteArray Data(FileSize, Qt::Uninitialized);
        QRandomGenerator Random(quint32(Seed + 1));
        Random.fillRange(reinterpret_cast<quint32 *>(Data.data()), Data.size() / 4);
        return Data;
    }

    static bool Write(const QString &Path, const QByteArray &Data)
    {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile F(Path);
        return F.open(QIODevice::WriteOnly) && F.write(Data) == Data.size() && F.flush();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Layout: groups split by "|", files by ","; each file is "drive:name", drive 0 or 1, with
    // "*" when checked, "=name" for a second name of the file made outside the results.
    void freesWhatDfSees_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("kind"); // file system of both drives
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("freedFiles");   // files whose space the figure and df count
        QTest::addColumn<QString>("note");     // a line of the confirmation that says why less
        QTest::addColumn<QString>("outcome");  // what the closing notice says was done
        QTest::newRow("delete, a second name stays")
            << int(dmPermanent) << "ext4" << "0:a,0:b*=keep/b2,0:c*" << 1
            << "1 file keeps another name (a hard link) that stays, so it frees no space."
            << "Deleted 2 files (2 MB), freeing 1 MB. 1 of them keeps another name (a hard link), so its space is "
               "not free.";
        QTest::newRow("delete, both names go")
            << int(dmPermanent) << "ext4" << "0:a,0:b*,0:c*" << 2 << QString()
            << "Deleted 2 files (2 MB), freeing 2 MB.";
        QTest::newRow("hard links, one copy on another drive")
            << int(dmHardLink) << "ext4" << "0:a,0:b*|1:c,0:d*" << 1
            << "1 file has no copy that stays on its own drive; a hard link cannot reach another drive, so it "
               "stays as it is."
            << "Replaced 1 file with hard links, freeing 1 MB.";
        QTest::newRow("clones on ext4") << int(dmReflink) << "ext4" << "0:a,0:b*" << 0
                                        << "The drive of 1 file cannot share data between files (copy-on-write "
                                           "clones), so it stays as it is."
                                        << "1 file was left where it is.";
        QTest::newRow("clones on xfs") << int(dmReflink) << "xfs" << "0:a,0:b*" << 1 << QString()
                                       << "Replaced 1 file with copy-on-write clones, freeing 1 MB.";
    }
    void freesWhatDfSees()
    {
        QFETCH(int, mode);
        QFETCH(QString, kind);
        QFETCH(QString, layout);
        QFETCH(int, freedFiles);
        QFETCH(QString, note);
        QFETCH(QString, outcome);
        std::unique_ptr<TScratchFileSystem> Drives[2];
        for (auto &Drive : Drives) {
            Drive = std::make_unique<TScratchFileSystem>(kind);
            if (!Drive->Valid())
                QSKIP(qPrintable(Drive->Reason()));
        }
        TFixture F;
        F.Options.DeleteMode = TDeleteMode(mode);
        int Seed = 0;
        for (const QString &Group : layout.split(u'|')) {
            TResultNode *Node = F.Model.AddGroup(FileSize);
            const QByteArray Data = Content(Seed++);
            for (QString Entry : Group.split(u',')) {
                const QString Drive = Drives[Entry.left(1).toInt()]->Path() + u'/';
                QString Second;
                if (const qsizetype Eq = Entry.indexOf(u'='); Eq >= 0) {
                    Second = Drive + Entry.mid(Eq + 1);
                    Entry.truncate(Eq);
                }
                const bool Checked = Entry.endsWith(u'*');
                const QString Path = Drive + Entry.mid(2).remove(u'*');
                QVERIFY(Write(Path, Data));
                if (!Second.isEmpty()) {
                    QVERIFY(QDir().mkpath(QFileInfo(Second).absolutePath()));
                    QCOMPARE(::link(QFile::encodeName(Path).constData(), QFile::encodeName(Second).constData()), 0);
                }
                AddResultFile(F.Model, Node, Path, Checked);
            }
        }
        const qint64 Before = FreeBytes(Drives[0]->Path()) + FreeBytes(Drives[1]->Path());

        F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
        F.Actions.DeleteCheckedFiles();
        QTRY_VERIFY(!F.Actions.Busy());
        QVERIFY(F.Dialogs.Notices.size() >= 2);
        const TNoticeRequest &Question = F.Dialogs.Notices.first();
        const QString Promised = freedFiles == 0 ? QStringLiteral("Frees nothing.")
                                                 : QStringLiteral("Frees %1 MB.").arg(freedFiles);
        QVERIFY2(Question.Content.contains(QStringLiteral("\n\n") + Promised), qPrintable(Question.Content));
        if (!note.isEmpty())
            QVERIFY2(Question.Content.contains(Promised + u'\n' + note), qPrintable(Question.Content));
        const TNoticeRequest &Told = F.Dialogs.Notices.last();
        QVERIFY2(QString(Told.Instruction + u'\n' + Told.Content).contains(outcome),
                 qPrintable(Told.Instruction + u'\n' + Told.Content));

        // What the drives gave back: the promise within the file systems' own bookkeeping.
        const qint64 Slack = 128 << 10;
        const qint64 Expected = freedFiles * FileSize;
        qint64 Freed = 0;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (Freed = FreeBytes(Drives[0]->Path()) + FreeBytes(Drives[1]->Path()) - Before) >= Expected - Slack,
            qPrintable(QStringLiteral("freed %1 bytes, promised %2").arg(Freed).arg(Expected)), 10000);
        QVERIFY2(Freed <= Expected + Slack, qPrintable(QStringLiteral("freed %1 bytes, promised %2").arg(Freed).arg(Expected)));
    }

    // The probe for clones changes nothing and tells the file systems apart.
    void probesClones_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("clones");
        QTest::newRow("ext4") << "ext4" << false;
        QTest::newRow("xfs with reflinks") << "xfs" << true;
        QTest::newRow("btrfs") << "btrfs" << true;
    }
    void probesClones()
    {
        QFETCH(QString, kind);
        QFETCH(bool, clones);
        TScratchFileSystem Drive(kind);
        if (!Drive.Valid())
            QSKIP(qPrintable(Drive.Reason()));
        const QString Path = Drive.Path() + QStringLiteral("/f");
        QVERIFY(Write(Path, Content(7)));
        const QByteArray Bytes = QFile::encodeName(Path);
        struct stat Before {}, After {};
        QCOMPARE(::stat(Bytes.constData(), &Before), 0);
        QCOMPARE(FileSystemClones(Path), clones);
        QCOMPARE(::stat(Bytes.constData(), &After), 0);
        QCOMPARE(After.st_mtim.tv_nsec, Before.st_mtim.tv_nsec);
        QCOMPARE(After.st_ctim.tv_nsec, Before.st_ctim.tv_nsec);
        QCOMPARE(Read(Path), Content(7));
        QVERIFY(!FileSystemClones(Drive.Path() + QStringLiteral("/missing")));
    }

    // The figures of results as listed: a file counts once all of its names go; an entry that
    // is a symbolic link frees nothing; an unknown count of names counts as one.
    void figuresOfEntries_data()
    {
        QTest::addColumn<QString>("entries"); // "inode:links" per entry; "L" a symbolic link
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("otherNames");
        QTest::addColumn<int>("linkEntries");
        QTest::newRow("plain files") << "1:1,2:1" << qint64(200) << 0 << 0;
        QTest::newRow("two names, one goes") << "1:2" << qint64(0) << 1 << 0;
        QTest::newRow("two names, both go") << "1:2,1:2" << qint64(100) << 0 << 0;
        QTest::newRow("unknown names") << "1:0,2:0" << qint64(200) << 0 << 0;
        QTest::newRow("symbolic link") << "L,1:1" << qint64(100) << 0 << 1;
    }
    void figuresOfEntries()
    {
        QFETCH(QString, entries);
        QFETCH(qint64, bytes);
        QFETCH(int, otherNames);
        QFETCH(int, linkEntries);
        std::vector<TFreedEntry> List;
        for (const QString &E : entries.split(u',')) {
            TFreedEntry Entry;
            Entry.Device = 5;
            Entry.Size = 100;
            if (E == QLatin1String("L")) {
                Entry.Links = LinkEntryNames;
            } else {
                Entry.Inode = E.section(u':', 0, 0).toULongLong();
                Entry.Links = E.section(u':', 1, 1).toUInt();
            }
            List.push_back(Entry);
        }
        const TFreedFigure Figure = FreedByRemoval(List);
        QCOMPARE(Figure.Bytes, bytes);
        QCOMPARE(Figure.OtherNames, otherNames);
        QCOMPARE(Figure.LinkEntries, linkEntries);
    }
};

QTEST_MAIN(FreedSpaceTest)
#include "tst_freedspace.moc"

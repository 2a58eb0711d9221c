#include "ByteNamesTree.h"
#include "SessionFixture.h"
#include "clSessionFile.h"
#include "plFileIO.h"
#include "plPathBytes.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

#include <unistd.h>

// A session of files whose names are not valid UTF-8, saved and loaded through the window's
// commands: every entry comes back under the very bytes of its name.
class SessionBytesTest : public QObject
{
    Q_OBJECT

    static QSet<QSet<QByteArray>> Groups(const TResultsModel &Model)
    {
        QSet<QSet<QByteArray>> Out;
        for (const auto &Group : Model.Groups()) {
            QSet<QByteArray> Paths;
            for (const auto &File : Group->Children)
                Paths << PathToBytes(File->Data->FullPath());
            Out << Paths;
        }
        return Out;
    }

private slots:
    void roundTrip()
    {
        ByteNamesTree Tree;
        QVERIFY(Tree.IsValid());
        // Only what a record holds: paths of at most SessionPathMax bytes.
        const QSet<QSet<QByteArray>> Storable = ByteNamesTree::ShortPathGroups(Tree.Groups(), SessionPathMax);
        TFixture F;
        const QList<QByteArray> Checked = FillResultsWithByteGroups(F.Model, Storable);
        const QSet<QSet<QByteArray>> Saved = Groups(F.Model);
        QCOMPARE(Saved, Storable);
        F.Save(QStringLiteral("bytes.session"));
        QCOMPARE(F.LastInstruction(), QStringLiteral("Saving finished"));
        F.Model.Clear();
        F.Load(F.Tree.Path(QStringLiteral("bytes.session")));
        QCOMPARE(F.LastInstruction(), QStringLiteral("Session restored"));
        QCOMPARE(Groups(F.Model), Saved);
        // Marks and identities come back with the names, and each entry still names its file.
        for (const auto &Group : F.Model.Groups()) {
            for (const auto &File : Group->Children) {
                const QByteArray Path = PathToBytes(File->Data->FullPath());
                QCOMPARE(File->Checked, Checked.contains(Path));
                QCOMPARE(File->Data->Inode, StatPath(Path.constData()).Inode);
            }
        }
    }

    void fileNameInAnyBytes_data()
    {
        QTest::addColumn<QByteArray>("Name");
        QTest::newRow("session") << QByteArray("s\xff\xfe.session");
        QTest::newRow("export") << QByteArray("e\xff.csv");
    }
    // The session or export file itself under a name that is not UTF-8: written under those
    // bytes, asked about and replaced when saved again, and a session loads back.
    void fileNameInAnyBytes()
    {
        QFETCH(QByteArray, Name);
        const bool Session = Name.endsWith(".session");
        TFixture F;
        F.Build(QStringLiteral("g/a,g/b*"));
        const QByteArray Bytes = PathToBytes(F.Tree.Root()) + Name;
        const auto Remove = qScopeGuard([&Bytes] { ::unlink(Bytes.constData()); });
        const QString Path = PathFromBytes(Bytes);
        for (int Time = 0; Time < 2; ++Time) {
            F.Dialogs.FileAnswers.enqueue(Path);
            F.Dialogs.NoticeAnswers.enqueue({nrYes, false});
            if (Session)
                F.Commands.SaveSession();
            else
                F.Commands.ExportResults();
            QCOMPARE(F.LastInstruction(), QStringLiteral("Saving finished"));
        }
        // The second time, the file was there and the question named it as the user sees it.
        QCOMPARE(F.Dialogs.Notices.size(), 3);
        QCOMPARE(F.Dialogs.Notices[1].Instruction, QStringLiteral("File already exists"));
        QVERIFY(F.Dialogs.Notices[1].Content.contains(PathForDisplay(PathFromBytes(Name))));
        const TPathInfo Info = StatPath(Bytes.constData());
        QVERIFY(Info.IsFile);
        if (!Session)
            return;
        QCOMPARE(Info.Size, 3 * SessionRecordSize);
        F.Model.Clear();
        F.Load(Path);
        QCOMPARE(F.LastInstruction(), QStringLiteral("Session restored"));
        QCOMPARE(F.State(), QStringLiteral("g/a,g/b*"));
    }
};

QTEST_MAIN(SessionBytesTest)
#include "tst_sessionbytes.moc"

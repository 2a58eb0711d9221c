#include "ByteNamesTree.h"
#include "SessionFixture.h"
#include "clSessionFile.h"
#include "plFileIO.h"
#include "plPathBytes.h"

#include <QApplication>
#include <QTest>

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
};

QTEST_MAIN(SessionBytesTest)
#include "tst_sessionbytes.moc"

#include "clCheckMarks.h"
#include "clResultsItemModel.h"
#include "clSortResults.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QtTest>

namespace {

// Groups split by '|', one character per file: '.' unchecked and 'x' checked under
// "/data/free/", 'p' unchecked and 'P' checked (as a loaded session may hold it) under
// "/data/keep/".
void Fill(TResultsModel &Model, const QString &Layout)
{
    for (const QString &Group : Layout.split(u'|')) {
        TResultNode *Node = Model.AddGroup(1);
        for (const QChar Mark : Group) {
            auto Record = std::make_unique<TFileData>();
            Record->kind = fkDuplicate;
            Record->Size = 1;
            Record->Name = QStringLiteral("f");
            Record->Dir = Mark.toLower() == u'p' ? QStringLiteral("/data/keep/") : QStringLiteral("/data/free/");
            Model.AddFile(Node, std::move(Record), Mark == u'x' || Mark == u'P', false);
        }
    }
}

// The tree in the same notation; a protected file shows as 'p', or 'P' if it were checked.
QString Layout(const TResultsModel &Model)
{
    QStringList Groups;
    for (const auto &Group : Model.Groups()) {
        QString Marks;
        for (const auto &File : Group->Children)
            Marks += File->Protected ? (File->Checked ? u'P' : u'p') : (File->Checked ? u'x' : u'.');
        Groups << Marks;
    }
    return Groups.join(u'|');
}

const QStringList KeepFolder{QStringLiteral("/data/keep")};

} // namespace

class TestProtected : public QObject
{
    Q_OBJECT

private slots:
    // Whole folder names, a trailing "/" on either side, spelled in the same case: "Photos"
    // and "photos" are two folders, as the exclusions hold too.
    void folderMatching_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("protectedFile");
        const auto Row = [](const char *Name, const char *Folder, const char *Dir, bool Protected) {
            QTest::newRow(Name) << QString::fromUtf8(Folder) << QString::fromUtf8(Dir) << Protected;
        };
        Row("the folder itself", "/photos", "/photos/", true);
        Row("below it", "/photos", "/photos/2019/trip/", true);
        Row("trailing delimiter on the entry", "/photos/", "/photos/2019/", true);
        Row("longer folder name", "/photos", "/photos-old/", false);
        Row("longer name with a space", "/photos", "/photos 2/", false);
        Row("parent folder", "/photos/2019", "/photos/", false);
        Row("same case", "/Photos/Ünïcode", "/Photos/Ünïcode/x/", true);
        Row("other case", "/Photos/Ünïcode", "/photos/ünïcode/x/", false);
        Row("other case in the path", "/photos", "/PHOTOS/a/", false);
        Row("lower-case entry of an older version", "/photos", "/photos/a/", true);
        Row("root protects everything", "/", "/any/where/", true);
        Row("missing folder matches nothing of others", "/no/such/folder", "/photos/", false);
        Row("empty entry matches nothing", "", "/photos/", false);
    }
    void folderMatching()
    {
        QFETCH(QString, folder);
        QFETCH(QString, dir);
        QFETCH(bool, protectedFile);
        TResultsModel Model;
        Model.SetProtectedFolders({folder});
        TResultNode *Group = Model.AddGroup(1);
        for (int I = 0; I < 2; ++I) {
            auto Record = std::make_unique<TFileData>();
            Record->kind = fkDuplicate;
            Record->Name = QStringLiteral("f");
            Record->Dir = I == 0 ? dir : QStringLiteral("/elsewhere/");
            Model.AddFile(Group, std::move(Record), true, false);
        }
        QCOMPARE(Group->Child(0)->Protected, protectedFile);
        QCOMPARE(Group->Child(0)->Checked, !protectedFile);
        QCOMPARE(Group->Child(1)->Protected, folder == QLatin1String("/"));
        QCOMPARE(Group->Protected, folder == QLatin1String("/"));
    }

    // A user's check (click or Space through the view, which both come here) never sets a
    // protected file's mark, whatever the protect-last setting; the protected file counts as
    // the group's kept copy.
    void userCheck_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("file");
        QTest::addColumn<bool>("protectLast");
        QTest::addColumn<QString>("after");
        QTest::newRow("protected file refused") << "p." << 0 << true << "p.";
        QTest::newRow("protected file refused, protect-last off") << "p." << 0 << false << "p.";
        QTest::newRow("last free file may be checked beside a protected one") << "px." << 2 << true << "pxx";
        QTest::newRow("the mark moves past nothing protected") << ".xp" << 0 << true << "xxp";
        QTest::newRow("group all protected") << "pp" << 1 << false << "pp";
        QTest::newRow("loaded checked: stays unchecked") << "P.x" << 1 << true << "pxx";
    }
    void userCheck()
    {
        QFETCH(QString, before);
        QFETCH(int, file);
        QFETCH(bool, protectLast);
        QFETCH(QString, after);
        TResultsModel Model;
        Model.SetProtectedFolders(KeepFolder);
        Fill(Model, before);
        UserSetCheck(Model, Model.Group(0)->Child(file), true, protectLast);
        QCOMPARE(Layout(Model), after);
        // Even a direct write of the mark is refused.
        for (const auto &File : Model.Group(0)->Children)
            Model.SetChecked(File.get(), true);
        for (const auto &File : Model.Group(0)->Children)
            QVERIFY(!(File->Protected && File->Checked));
    }

    // The list changing while results are shown marks every file anew and clears the marks
    // of the files that became protected; the view hears of it once.
    void listChanges()
    {
        TResultsModel Model;
        TResultsItemModel Items(Model);
        Fill(Model, QStringLiteral("x.x|xx.|x."));
        QSignalSpy Changed(&Items, &QAbstractItemModel::dataChanged);
        QSignalSpy Reset(&Items, &QAbstractItemModel::modelReset);
        Model.SetProtectedFolders({QStringLiteral("/data/free/")});
        QCOMPARE(Layout(Model), QStringLiteral("ppp|ppp|pp"));
        QVERIFY(Model.Group(0)->Protected);
        QVERIFY(!Changed.isEmpty());
        QCOMPARE(Reset.count(), 0);
        Model.SetProtectedFolders({});
        QCOMPARE(Layout(Model), QStringLiteral("...|...|.."));
        QVERIFY(!Model.Group(0)->Protected);
    }

    // A group becomes all protected when its last free file goes.
    void groupFlagFollowsRemovals()
    {
        TResultsModel Model;
        Model.SetProtectedFolders(KeepFolder);
        Fill(Model, QStringLiteral("p.p"));
        TResultNode *Group = Model.Group(0);
        QVERIFY(!Group->Protected);
        Model.RemoveFile(Group->Child(1));
        QVERIFY(Group->Protected);
    }

    // What the view shows: a lock, "protected" in the hint, no check box that can be set, and
    // no check box at all in a group that is all protected.
    void itemModel()
    {
        TResultsModel Model;
        TResultsItemModel Items(Model);
        QAbstractItemModelTester Tester(&Items, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Model.SetProtectedFolders(KeepFolder);
        Fill(Model, QStringLiteral("p.|pp"));
        const QModelIndex Mixed = Items.index(0, 0);
        const QModelIndex Protected = Items.index(0, rcName, Mixed);
        const QModelIndex Free = Items.index(1, rcName, Mixed);
        QVERIFY(Items.data(Protected, Qt::DecorationRole).value<QIcon>().availableSizes().size() > 0);
        QVERIFY(!Items.data(Free, Qt::DecorationRole).isValid());
        QVERIFY(Items.data(Protected, Qt::ToolTipRole).toString().endsWith(QLatin1String("\nprotected")));
        QVERIFY(!Items.data(Free, Qt::ToolTipRole).toString().contains(QLatin1String("protected")));
        QVERIFY(!(Items.flags(Protected) & Qt::ItemIsUserCheckable));
        QVERIFY(Items.flags(Free) & Qt::ItemIsUserCheckable);
        QCOMPARE(Items.data(Protected, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(Items.setData(Protected, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(Items.data(Protected, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        const QModelIndex AllProtected = Items.index(1, 0);
        for (int Row = 0; Row < 2; ++Row)
            QVERIFY(!Items.data(Items.index(Row, rcName, AllProtected), Qt::CheckStateRole).isValid());
        QVERIFY(!Items.data(AllProtected, Qt::CheckStateRole).isValid());
    }
};

QTEST_MAIN(TestProtected)
#include "tst_protected.moc"

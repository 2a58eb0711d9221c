#include "clResultsItemModel.h"
#include "utsResultTexts.h"
#include "wResultsView.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <QtTest>

namespace {

// Two groups: "Alpha" (expanded) with three files, "Beta" (collapsed) with two.
struct TFixture
{
    TResultsModel Model;
    TResultsItemModel Items{Model};
    TResultsView View;
    TResultNode *Alpha = nullptr;
    TResultNode *Beta = nullptr;

    TFixture()
    {
        {
            TResultsUpdate scope(Model);
            Alpha = Model.AddGroup(100);
            for (const char *name : {"a1.txt", "a2.txt", "a3.txt"})
                AddFile(Alpha, QLatin1String(name));
            Beta = Model.AddGroup(200);
            for (const char *name : {"b1.jpg", "b2.jpg"})
                AddFile(Beta, QLatin1String(name));
            Model.SetExpanded(Alpha, true);
        }
        View.setModel(&Items);
        View.resize(900, 300);
        View.show();
    }

    void AddFile(TResultNode *Group, const QString &Name)
    {
        auto record = std::make_unique<TFileData>();
        record->kind = fkDuplicate;
        record->Name = Name;
        record->Dir = QStringLiteral("/data/");
        record->Size = Group->Size();
        Model.AddFile(Group, std::move(record), false, false);
    }

    QModelIndex Index(TResultNode *Node, int Column = 0) const { return Items.IndexOf(Node, Column); }
    QModelIndex File(TResultNode *Group, int Row) const { return Index(Group->Child(Row)); }
    // A point inside the row of Node, away from the expand arrow and the check box.
    QPoint RowPoint(const QModelIndex &Index) const
    {
        return View.visualRect(Index.siblingAtColumn(1)).center();
    }
    QModelIndexList SelectedRows() const { return View.selectionModel()->selectedRows(); }
};

} // namespace

class TestResultsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void contextClickSelectsRow_data();
    void contextClickSelectsRow();
    void doubleClickTogglesGroup();
    void expansionFollowsBothWays();
    void rowAndHeaderHeights();
    void dragSelectsNoRows();
    void groupRowsSpanAllColumns();
    void colorsReachThePixels_data();
    void colorsReachThePixels();
    void fileRowsHaveHints();
};

void TestResultsView::initTestCase()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

void TestResultsView::contextClickSelectsRow_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("onGroup");
    QTest::newRow("right on file") << Qt::RightButton << false;
    QTest::newRow("middle on file") << Qt::MiddleButton << false;
    QTest::newRow("right on group") << Qt::RightButton << true;
    QTest::newRow("middle on group") << Qt::MiddleButton << true;
}

void TestResultsView::contextClickSelectsRow()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, onGroup);
    TFixture f;
    QTest::mouseClick(f.View.viewport(), Qt::LeftButton, {}, f.RowPoint(f.File(f.Alpha, 0)));
    QCOMPARE(f.SelectedRows(), QModelIndexList{f.File(f.Alpha, 0)});
    const QModelIndex target = onGroup ? f.Index(f.Beta) : f.File(f.Alpha, 2);
    QTest::mouseClick(f.View.viewport(), button, {}, f.RowPoint(target));
    QCOMPARE(f.SelectedRows(), QModelIndexList{target});
    QCOMPARE(f.View.currentIndex().siblingAtColumn(0), target);
}

void TestResultsView::doubleClickTogglesGroup()
{
    TFixture f;
    const QModelIndex alpha = f.Index(f.Alpha);
    for (bool expanded : {false, true}) {
        QTest::mouseDClick(f.View.viewport(), Qt::LeftButton, {}, f.RowPoint(alpha));
        QCOMPARE(f.View.isExpanded(alpha), expanded);
        QCOMPARE(f.Alpha->Expanded, expanded);
    }
    // A file row has nothing to expand; its group stays as it is.
    QTest::mouseDClick(f.View.viewport(), Qt::LeftButton, {}, f.RowPoint(f.File(f.Alpha, 1)));
    QVERIFY(f.View.isExpanded(alpha));
    QVERIFY(f.Alpha->Expanded);
}

void TestResultsView::expansionFollowsBothWays()
{
    TFixture f;
    const QModelIndex alpha = f.Index(f.Alpha);
    const QModelIndex beta = f.Index(f.Beta);
    QVERIFY(f.View.isExpanded(alpha));
    QVERIFY(!f.View.isExpanded(beta));
    // Keyboard and expand arrow reach the model through the tree's signals.
    f.View.setFocus();
    f.View.setCurrentIndex(alpha);
    QTest::keyClick(&f.View, Qt::Key_Left);
    QVERIFY(!f.Alpha->Expanded);
    f.View.expand(beta);
    QVERIFY(f.Beta->Expanded);
    // A bulk change of the model's flags reaches the tree.
    {
        TResultsUpdate scope(f.Model);
        f.Model.SetExpanded(f.Alpha, true);
        f.Model.SetExpanded(f.Beta, false);
    }
    QVERIFY(f.View.isExpanded(alpha));
    QVERIFY(!f.View.isExpanded(beta));
}

void TestResultsView::rowAndHeaderHeights()
{
    TFixture f;
    QCOMPARE(f.View.header()->height(), 18);
    for (const QModelIndex &index : {f.Index(f.Alpha), f.File(f.Alpha, 0)})
        QCOMPARE(f.View.visualRect(index).height(), 22);
}

void TestResultsView::dragSelectsNoRows()
{
    TFixture f;
    QWidget *viewport = f.View.viewport();
    const QPoint from = f.RowPoint(f.File(f.Alpha, 0));
    const QPoint to = f.RowPoint(f.File(f.Alpha, 2));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (const QPoint &at : {from + QPoint(0, 8), to}) {
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QCOMPARE(f.SelectedRows(), QModelIndexList{f.File(f.Alpha, 0)});
}

void TestResultsView::groupRowsSpanAllColumns()
{
    TFixture f;
    // A fill resets the model; the new group rows must span as well.
    {
        TResultsUpdate scope(f.Model);
        f.AddFile(f.Model.AddGroup(300), QStringLiteral("c1"));
    }
    QCOMPARE(f.Items.rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QVERIFY(f.View.isFirstColumnSpanned(row, QModelIndex()));
    QVERIFY(!f.View.isFirstColumnSpanned(0, f.Index(f.Alpha)));
}

void TestResultsView::colorsReachThePixels_data()
{
    QTest::addColumn<bool>("custom");
    QTest::newRow("defaults") << false;
    QTest::newRow("custom") << true;
}

// Counts the pixels of Color across the rows of Row.
static int PixelsInRow(const QImage &Image, const QRect &Row, const QColor &Color)
{
    int count = 0;
    for (int y = Row.top(); y <= Row.bottom(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            count += Image.pixelColor(x, y) == Color;
    return count;
}

void TestResultsView::colorsReachThePixels()
{
    QFETCH(bool, custom);
    TFixture f;
    QColor groupText(Qt::black), groupBack(212, 212, 212), fileText(128, 128, 128), fileBack(Qt::white);
    if (custom) {
        groupText = QColor(0, 0, 255);
        groupBack = QColor(20, 200, 40);
        fileText = QColor(255, 0, 0);
        fileBack = QColor(250, 240, 120);
        f.View.SetColors(groupText, groupBack, fileText, fileBack);
    }
    f.View.selectionModel()->clear();
    const QImage image = f.View.viewport()->grab().toImage();
    const QRect group = f.View.visualRect(f.Index(f.Alpha));
    const QRect file = f.View.visualRect(f.File(f.Alpha, 1));
    const int x = image.width() - 4;
    QCOMPARE(image.pixelColor(x, group.center().y()), groupBack);
    QCOMPARE(image.pixelColor(x, file.center().y()), fileBack);
    // Left of the row's first cell, where the tree indents file rows.
    QCOMPARE(image.pixelColor(2, file.center().y()), fileBack);
    QVERIFY(PixelsInRow(image, group, groupText) > 0);
    QVERIFY(PixelsInRow(image, file, fileText) > 0);
    // The custom colours are pure enough that no blend of text and background gives them.
    if (custom) {
        QCOMPARE(PixelsInRow(image, group, fileText), 0);
        QCOMPARE(PixelsInRow(image, file, groupText), 0);
    }
}

void TestResultsView::fileRowsHaveHints()
{
    TFixture f;
    QWidget *viewport = f.View.viewport();
    const auto hover = [&](const QModelIndex &Index) -> QString {
        const QPoint at = f.RowPoint(Index);
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        return QToolTip::text();
    };
    QCOMPARE(hover(f.Index(f.Beta)), QString());
    const QString hint = hover(f.File(f.Alpha, 2));
    QCOMPARE(hint, ResultHintText(*f.Alpha->Child(2)));
    QVERIFY(hint.contains(QStringLiteral("a3.txt")));
    QVERIFY(hint.contains(QStringLiteral("/data/")));
}

QTEST_MAIN(TestResultsView)
#include "tst_resultsview.moc"

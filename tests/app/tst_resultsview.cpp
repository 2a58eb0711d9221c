#include "Pixels.h"
#include "clResultsItemModel.h"
#include "clSortResults.h"
#include "utsResultTexts.h"
#include "utsReadableColors.h"
#include "wResultsView.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QtTest>

#include <cmath>
#include <memory>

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

    TResultNode *AddFile(TResultNode *Group, const QString &Name, const QString &Dir = QStringLiteral("/data/"),
                         bool Checked = false)
    {
        auto record = std::make_unique<TFileData>();
        record->kind = fkDuplicate;
        record->Name = Name;
        record->Dir = Dir;
        record->Size = Group->Size();
        return Model.AddFile(Group, std::move(record), Checked, false);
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
    void paletteColorsRead_data();
    void paletteColorsRead();
    void lockStaysOnRepaints();
    void pathElidesInTheMiddle();
    void fileRowsHaveHints();
};

void TestResultsView::initTestCase()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

namespace {

// WCAG relative luminance and contrast, worked out here apart from the program's own.
// Fusion's own light palette, and the dark one users set up over it: dark window, base and
// buttons with light text, the shades between left as they were.
QPalette TestPalette(bool Dark)
{
    QPalette P = std::unique_ptr<QStyle>(QStyleFactory::create(QStringLiteral("Fusion")))->standardPalette();
    if (!Dark)
        return P;
    const QColor Light(230, 230, 230);
    P.setColor(QPalette::Window, QColor(53, 53, 53));
    P.setColor(QPalette::WindowText, Light);
    P.setColor(QPalette::Base, QColor(35, 35, 35));
    P.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    P.setColor(QPalette::Text, Light);
    P.setColor(QPalette::Button, QColor(53, 53, 53));
    P.setColor(QPalette::ButtonText, Light);
    P.setColor(QPalette::Highlight, QColor(42, 130, 218));
    P.setColor(QPalette::HighlightedText, Qt::white);
    return P;
}

// Saves Image as Name.png in the folder PAXMERE_TEST_SHOTS names, for a person to look at.
void SaveShot(const QImage &Image, const QString &Name)
{
    const QString Folder = qEnvironmentVariable("PAXMERE_TEST_SHOTS");
    if (!Folder.isEmpty())
        QVERIFY(Image.save(Folder + u'/' + Name + QStringLiteral(".png")));
}

} // namespace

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
    // The colours the settings start with stand for the palette's.
    f.View.SetColors(Qt::black, QColor(212, 212, 212), QColor(128, 128, 128), Qt::white);
    const QPalette palette = f.View.palette();
    QColor groupText = palette.color(QPalette::Text), groupBack = f.View.RowColors().GroupBackground,
           fileText = f.View.RowColors().FileText, fileBack = palette.color(QPalette::Base);
    QVERIFY(groupBack != fileBack);
    if (custom) {
        groupText = QColor(0, 0, 255);
        groupBack = QColor(20, 200, 40);
        fileText = QColor(255, 0, 0);
        fileBack = QColor(250, 240, 120);
        f.View.SetColors(groupText, groupBack, fileText, fileBack);
    }
    f.View.selectionModel()->clear();
    const QImage image = f.View.viewport()->grab().toImage();
    const QRect group = DevicePixels(image, f.View.visualRect(f.Index(f.Alpha)));
    const QRect file = DevicePixels(image, f.View.visualRect(f.File(f.Alpha, 1)));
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

void TestResultsView::paletteColorsRead_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Checked, unchecked and protected rows drawn in the palette's colours: file text dimmed no
// further than 4.5:1, group rows apart from file rows, check boxes and the lock visible.
void TestResultsView::paletteColorsRead()
{
    QFETCH(bool, dark);
    TFixture f;
    TResultNode *Gamma = nullptr;
    {
        TResultsUpdate scope(f.Model);
        f.Model.SetChecked(f.Alpha->Child(1), true);
        Gamma = f.Model.AddGroup(300);
        f.AddFile(Gamma, QStringLiteral("kept.txt"), QStringLiteral("/safe/"));
        f.AddFile(Gamma, QStringLiteral("copy.txt"), QStringLiteral("/data/"), true);
        f.Model.SetExpanded(Gamma, true);
        f.Model.SetProtectedFolders({QStringLiteral("/safe/")});
    }
    QVERIFY(Gamma->Child(0)->Protected);
    f.View.setPalette(TestPalette(dark));
    f.View.selectionModel()->clear();
    f.View.setCurrentIndex(QModelIndex());
    const QImage image = f.View.viewport()->grab().toImage();
    SaveShot(f.View.grab().toImage(), QStringLiteral("results-") + QLatin1String(QTest::currentDataTag()));

    const TResultsView::TRowColors colors = f.View.RowColors();
    const QPalette palette = f.View.palette();
    QCOMPARE(colors.FileBackground, palette.color(QPalette::Base));
    QCOMPARE(colors.FullText, palette.color(QPalette::Text));
    const double dimmed = ContrastRatio(colors.FileText, colors.FileBackground);
    qInfo("%s: dimmed text %s on %s, contrast %.2f:1; group text on group rows %.2f:1",
          QTest::currentDataTag(), qPrintable(colors.FileText.name()), qPrintable(colors.FileBackground.name()),
          dimmed, ContrastRatio(colors.GroupText, colors.GroupBackground));
    QVERIFY(dimmed >= 4.5);
    QVERIFY(colors.FileText != colors.FullText); // dimmed, as far as it reads
    QVERIFY(ContrastRatio(colors.GroupText, colors.GroupBackground) >= 4.5);

    const QModelIndex unchecked = f.File(f.Alpha, 0), checked = f.File(f.Alpha, 1);
    const QModelIndex locked = f.File(Gamma, 0), group = f.Index(f.Alpha);
    const int right = image.width() - 4;
    const QColor fileBack = image.pixelColor(right, DevicePixels(image, f.View.visualRect(unchecked)).center().y());
    const QColor groupBack = image.pixelColor(right, DevicePixels(image, f.View.visualRect(group)).center().y());
    QCOMPARE(fileBack, colors.FileBackground);
    QCOMPARE(groupBack, colors.GroupBackground);
    QVERIFY(ContrastRatio(fileBack, groupBack) >= 1.1);
    // The dimmed text reaches the pixels at its full strength.
    const QRect sizeCell = DevicePixels(image, f.View.visualRect(unchecked.siblingAtColumn(rcSize)));
    QVERIFY(PixelsInRow(image, sizeCell, colors.FileText) > 0);
    QVERIFY(MostContrast(image, sizeCell, fileBack) >= 4.5);

    // Check boxes: both stand out from the row, and they differ.
    const auto box = [&](const QModelIndex &Index) {
        const QStyleOptionViewItem option = f.View.CellOption(Index);
        return DevicePixels(image, f.View.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &f.View));
    };
    const QRect uncheckedBox = box(unchecked), checkedBox = box(checked);
    QVERIFY(!uncheckedBox.isEmpty());
    QCOMPARE(uncheckedBox.size(), checkedBox.size());
    QVERIFY(MostContrast(image, uncheckedBox, fileBack) >= 3.0);
    QVERIFY(MostContrast(image, checkedBox, fileBack) >= 3.0);
    const int differing = DifferingPixels(image.copy(uncheckedBox), image.copy(checkedBox));
    QVERIFY2(differing >= 4, qPrintable(QString::number(differing)));

    // A protected file's box cannot be ticked, and its lock stands out from the row.
    QVERIFY(!(locked.flags() & Qt::ItemIsUserCheckable));
    const QStyleOptionViewItem lockOption = f.View.CellOption(locked);
    const QRect lock = DevicePixels(image, f.View.style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &lockOption, &f.View));
    QVERIFY(!lock.isEmpty());
    QVERIFY(MostContrast(image, lock, fileBack) >= 3.0);
}

// The lock of a protected row is the same on every paint: again and again, after another
// row changed, after the whole list was marked anew and after the palette changed back.
void TestResultsView::lockStaysOnRepaints()
{
    TFixture f;
    TResultNode *Gamma = nullptr;
    {
        TResultsUpdate scope(f.Model);
        Gamma = f.Model.AddGroup(300);
        f.AddFile(Gamma, QStringLiteral("kept.txt"), QStringLiteral("/safe/"));
        f.AddFile(Gamma, QStringLiteral("copy.txt"));
        f.Model.SetExpanded(Gamma, true);
        f.Model.SetProtectedFolders({QStringLiteral("/safe/")});
    }
    f.View.selectionModel()->clear();
    f.View.setCurrentIndex(QModelIndex());
    const QModelIndex locked = f.File(Gamma, 0), plain = f.File(Gamma, 1);
    const QStyleOptionViewItem option = f.View.CellOption(locked);
    const QRect lock = f.View.style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &f.View);
    QVERIFY(!lock.isEmpty());
    const auto lockPixels = [&] {
        const QImage image = f.View.viewport()->grab().toImage();
        return image.copy(DevicePixels(image, lock));
    };
    const QImage first = lockPixels();
    // There is a lock: the same place in the next row, which is not protected, differs.
    const QRect plainPlace = lock.translated(0, f.View.visualRect(plain).top() - f.View.visualRect(locked).top());
    const QImage whole = f.View.viewport()->grab().toImage();
    QVERIFY(whole.copy(DevicePixels(whole, plainPlace)) != first);
    for (int paint = 0; paint < 3; ++paint)
        QCOMPARE(lockPixels(), first);
    QVERIFY(f.Items.setData(plain, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(Gamma->Child(1)->Checked);
    QCOMPARE(lockPixels(), first);
    f.Model.SetChecked(f.Alpha->Child(0), true);
    QCOMPARE(lockPixels(), first);
    {
        TResultsUpdate scope(f.Model);
        f.Model.SetChecked(f.Alpha->Child(2), true);
    }
    QCOMPARE(lockPixels(), first);
    f.View.setPalette(TestPalette(true));
    QVERIFY(lockPixels() != first);
    f.View.setPalette(TestPalette(false));
    QCOMPARE(lockPixels(), first);
}

// A long path in a narrow Path column keeps its start and its last folder, with the
// ellipsis in the middle.
void TestResultsView::pathElidesInTheMiddle()
{
    TFixture f;
    const QString dir = QStringLiteral("/home/user/Backup/OldLaptop/Pictures/Holidays/2019/Lakeside/");
    TResultNode *Gamma = nullptr;
    {
        TResultsUpdate scope(f.Model);
        Gamma = f.Model.AddGroup(300);
        f.AddFile(Gamma, QStringLiteral("one.jpg"), dir);
        f.AddFile(Gamma, QStringLiteral("two.jpg"), dir);
        f.Model.SetExpanded(Gamma, true);
    }
    f.View.header()->setStretchLastSection(false);
    f.View.setColumnWidth(rcPath, 180);
    const QModelIndex path = f.File(Gamma, 0).siblingAtColumn(rcPath);
    const QStyleOptionViewItem option = f.View.CellOption(path);
    QVERIFY(option.text.contains(QStringLiteral("Lakeside")));
    QCOMPARE(option.textElideMode, Qt::ElideMiddle);
    // The text the style shows: elided to the text rectangle less its margins.
    const QRect textRect = f.View.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &f.View);
    const int margin = f.View.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &f.View) + 1;
    const QString shown = option.fontMetrics.elidedText(option.text, option.textElideMode, textRect.width() - 2 * margin);
    QVERIFY2(shown != option.text, qPrintable(shown));
    const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
    QVERIFY2(ellipsis > 0 && ellipsis < shown.size() - 1, qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("Lakeside/")) || shown.endsWith(QStringLiteral("Lakeside")), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("/ho")), qPrintable(shown));
    // The other columns keep the view's own elision.
    QCOMPARE(f.View.CellOption(path.siblingAtColumn(rcName)).textElideMode, f.View.textElideMode());
    SaveShot(f.View.grab().toImage(), QStringLiteral("results-elided-path"));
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

/*
 * Creates a few real folders, loads them into a scan-area model, and gives some of them a tick
 * through the model's own calls. The view is then painted into a single image, from which the
 * check box of one ticked, one unticked and one partly ticked folder is cut and compared pixel by
 * pixel. Tick states, palette and selection must all be settled before that image is taken, since
 * later changes would not show in it. The test runs once for each data row, with the palette as
 * the difference.
 */
#include "Pixels.h"
#include "clScanAreaModel.h"
#include "wScanAreaView.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <functional>

namespace {

// Searches depth first, testing the node itself before its children, and compares paths as exact
// strings. The result points into the tree that was passed in, so it must not outlive those nodes;
// it is null when no node has the path.
const TScanNode *FindNode(const TScanNode &Node, const QString &Path)
{
    if (Node.Path == Path)
        return &Node;
    for (const auto &Child : Node.Children)
        if (const TScanNode *Found = FindNode(*Child, Path))
            return Found;
    return nullptr;
}

} // namespace

// The scan-area tree's check boxes in a light and a dark palette: ticked, unticked and
// partly ticked folders look different, and an unticked box stands out from its row.
class ScanAreaViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void checkBoxesRead_data()
    {
        // The column name and type must match the QFETCH in checkBoxesRead. The row tags also end
        // up in the names of saved pictures.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void checkBoxesRead()
    {
        QFETCH(bool, dark);
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const auto P = [&](const char *Relative) -> QString { return Dir.path() + u'/' + QLatin1String(Relative); };
        for (const char *Folder : {"home/ticked", "home/plain", "home/part/one", "home/part/two", "drive"})
            QVERIFY(QDir().mkpath(P(Folder)));
        TScanAreaPlaces Places;
        Places.HomePath = P("home");
        const QString Drive = P("drive");
        Places.Drives = [Drive]() -> std::optional<QStringList> { return QStringList{Drive}; };
        Places.Shares = []() -> std::optional<QList<TNetworkShare>> { return QList<TNetworkShare>{}; };
        // The answer is checked straight after RevealAndCheck, with no event loop run in between,
        // so the callback has to arrive during that call.
        Places.Background = false;
        TScanAreaModel Model(Places);
        QTreeView Tree;
        auto *View = new TScanAreaView(&Tree, &Model);
        View->InitScanTree();
        bool Answered = false;
        // Ticking home/part/one but not home/part/two is what makes home/part partly ticked, the
        // third state compared below.
        Model.RevealAndCheck({P("home/ticked"), P("home/part/one"), P("home/plain")},
                             [&Answered](const QStringList &Unplaced, const QStringList &Missing) {
                                 Answered = Unplaced.isEmpty() && Missing.isEmpty();
                             });
        QVERIFY(Answered);
        QVERIFY(Model.setData(Model.IndexOf(FindNode(*Model.TopNodes().front(), P("home/plain"))), Qt::Unchecked,
                              Qt::CheckStateRole));

        // The temporary style lives until the end of this statement, and the palette is returned
        // by value, so it remains usable afterwards. The light row uses it unchanged.
        QPalette Palette = std::unique_ptr<QStyle>(QStyleFactory::create(QStringLiteral("Fusion")))->standardPalette();
        if (dark) {
            const QColor Light(230, 230, 230);
            Palette.setColor(QPalette::Window, QColor(53, 53, 53));
            Palette.setColor(QPalette::WindowText, Light);
            Palette.setColor(QPalette::Base, QColor(35, 35, 35));
            Palette.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
            Palette.setColor(QPalette::Text, Light);
            Palette.setColor(QPalette::Button, QColor(53, 53, 53));
            Palette.setColor(QPalette::ButtonText, Light);
        }
        Tree.setPalette(Palette);
        Tree.resize(400, 400);
        Tree.show();
        // A selected or current row could be painted with a highlight, which would spoil the
        // comparison with the plain Base colour, so both are cleared before the grab.
        Tree.selectionModel()->clear();
        Tree.setCurrentIndex(QModelIndex());
        // The viewport is grabbed rather than the whole tree because visualRect gives viewport
        // coordinates, so the rows and the image share one origin.
        const QImage Image = Tree.viewport()->grab().toImage();
        const QString Shots = qEnvironmentVariable("PAXMERE_TEST_SHOTS");
        if (!Shots.isEmpty())
            QVERIFY(Tree.grab().save(Shots + QStringLiteral("/scanarea-") + QLatin1String(QTest::currentDataTag())
                                     + QStringLiteral(".png")));

        const QColor Background = Palette.color(QPalette::Base);
        // The 8 extra pixels leave room for the space around the indicator.
        const int BoxWidth = Tree.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &Tree) + 8;
        // The check box is the first thing in a row's name cell.
        const auto Box = [&](const char *Relative, Qt::CheckState State) {
            const TScanNode *Node = FindNode(*Model.TopNodes().front(), P(Relative));
            const QModelIndex Index = Model.IndexOf(Node);
            // QVERIFY and QCOMPARE leave the enclosing function with a plain return, which does
            // not fit a lambda returning an image, so each sits in a void lambda of its own.
            [&] { QVERIFY(Index.isValid()); }();
            [&] { QCOMPARE(Index.data(Qt::CheckStateRole).toInt(), int(State)); }();
            const QRect Row = Tree.visualRect(Index);
            const qreal Ratio = Image.devicePixelRatio();
            // Row is in logical pixels but the image is in device pixels. At a ratio of 2, a row
            // at y 20 with height 18 is cut from y 40 with height 36. With a fractional ratio,
            // toAlignedRect rounds outwards so that no edge pixel is lost.
            return Image.copy(QRectF(QPointF(Row.topLeft()) * Ratio, QSizeF(BoxWidth, Row.height()) * Ratio).toAlignedRect());
        };
        const QImage Ticked = Box("home/ticked", Qt::Checked);
        const QImage Plain = Box("home/plain", Qt::Unchecked);
        const QImage Part = Box("home/part", Qt::PartiallyChecked);
        // Each box shows against its row, the unticked one by its outline.
        for (const QImage *Shown : {&Ticked, &Plain, &Part})
            QVERIFY(MostContrast(*Shown, Shown->rect(), Background) >= 3.0);
        QVERIFY(DifferingPixels(Ticked, Plain) >= 4);
        QVERIFY(DifferingPixels(Part, Plain) >= 4);
        QVERIFY(DifferingPixels(Ticked, Part) >= 4);
    }
};

QTEST_MAIN(ScanAreaViewTest)
#include "tst_scanareaview.moc"

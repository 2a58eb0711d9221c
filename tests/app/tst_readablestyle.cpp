/*
 * Draws two check boxes and a radio button on a panel, grabs the picture and measures how far
 * their indicators contrast with the window colour. The same steps run with plain Fusion and with
 * TReadableStyle, in a light and a dark palette. The plain rows must miss the 3:1 limit that the
 * readable ones must reach, which shows that the measurement can tell the two apart.
 */
#include "Pixels.h"
#include "wReadableStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Fusion's light palette, or the dark one users set up over it.
QPalette Palette(bool Dark)
{
    // The style is needed only to ask for its palette, which is returned by value and outlives it.
    std::unique_ptr<QStyle> Fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette P = Fusion->standardPalette();
    if (Dark) {
        const QColor Light(230, 230, 230);
        // setColor() without a colour group sets active, inactive and disabled alike. Roles not
        // named here keep their light values.
        P.setColor(QPalette::Window, QColor(53, 53, 53));
        P.setColor(QPalette::WindowText, Light);
        P.setColor(QPalette::Base, QColor(45, 45, 45));
        P.setColor(QPalette::Text, Light);
        P.setColor(QPalette::Button, QColor(53, 53, 53));
        P.setColor(QPalette::ButtonText, Light);
    }
    return P;
}

} // namespace

// Check boxes and radio buttons of the windows stand out from the window around them.
class ReadableStyleTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void boxesStandOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("readable");
        QTest::newRow("light, plain style") << false << false;
        QTest::newRow("dark, plain style") << true << false;
        QTest::newRow("light") << false << true;
        QTest::newRow("dark") << true << true;
    }
    void boxesStandOut()
    {
        QFETCH(bool, dark);
        QFETCH(bool, readable);
        // QWidget::setStyle() does not take ownership, so the style is held here. Declared before
        // Panel, it is destroyed after the widgets that use it.
        std::unique_ptr<QStyle> Style(readable ? static_cast<QStyle *>(new TReadableStyle)
                                               : QStyleFactory::create(QStringLiteral("Fusion")));
        QWidget Panel;
        Panel.setPalette(Palette(dark));
        Panel.setAutoFillBackground(true);
        auto *Layout = new QVBoxLayout(&Panel);
        auto *Unticked = new QCheckBox(QStringLiteral("Exclude user defined directories"));
        auto *Ticked = new QCheckBox(QStringLiteral("Protect files in these folders"));
        Ticked->setChecked(true);
        auto *Radio = new QRadioButton(QStringLiteral("Look only for:"));
        // Each widget gets the style itself, as a style set on the panel would not pass to its
        // children. addWidget() makes the panel their parent, so pos() below is relative to it.
        for (QWidget *W : std::initializer_list<QWidget *>{Unticked, Ticked, Radio}) {
            W->setStyle(Style.get());
            Layout->addWidget(W);
        }
        Panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Panel));
        const QImage Image = Panel.grab().toImage();
        const QColor Around = Panel.palette().color(QPalette::Window);
        // Finds an indicator in the picture. The style gives its place within the button, pos()
        // moves it into the panel, and DevicePixels() turns that into image pixels: an indicator
        // at x = 2 of a button at x = 9 is looked up from x = 11.
        const auto Indicator = [&](QAbstractButton *Button, QStyle::SubElement Element) {
            QStyleOptionButton Option;
            Option.initFrom(Button);
            const QRect Box = Style->subElementRect(Element, &Option, Button);
            return DevicePixels(Image, Box.translated(Button->pos()));
        };
        // The weaker of the two decides, so with 3.4 and 2.1 the result is 2.1 and a readable row
        // fails.
        const double Least = std::min({MostContrast(Image, Indicator(Unticked, QStyle::SE_CheckBoxIndicator), Around),
                                       MostContrast(Image, Indicator(Radio, QStyle::SE_RadioButtonIndicator), Around)});
        if (readable)
            QVERIFY2(Least >= 3.0, qPrintable(QString::number(Least)));
        else // the plain style is what the fix is for
            QVERIFY2(Least < 3.0, qPrintable(QString::number(Least)));
        // Ticked and unticked look different.
        const QImage A = Image.copy(Indicator(Unticked, QStyle::SE_CheckBoxIndicator));
        const QImage B = Image.copy(Indicator(Ticked, QStyle::SE_CheckBoxIndicator));
        // Holds for the plain style as well: the tick must change at least four pixels.
        QVERIFY(DifferingPixels(A, B) >= 4);
    }
};

QTEST_MAIN(ReadableStyleTest)
#include "tst_readablestyle.moc"

/*
 * Gives a filter category its icon: the desktop theme's if it has one, otherwise a picture painted
 * on the spot. FilterCategoryIcon joins the other two public functions, which look the category up
 * in a table of theme names and a table of painter functions. Both tables are indexed by category
 * number, so their order has to match TFilterCategory. A number outside the range yields a null
 * name and a null icon.
 */
#include "clFilterIcons.h"

#include "clFilterMasks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The painters below use fixed coordinates laid out for a 32 by 32 canvas and don't scale with
// this value, so changing it alone would crop the pictures or leave an empty margin.
constexpr int Side = 32;

const char *const ThemeNames[FilterCategoryCount] = {
    "image-x-generic", "audio-x-generic", "video-x-generic",
    "x-office-document", "package-x-generic", "preferences-other",
};

// A sheet of paper with a folded corner, the base of every picture.
void DrawSheet(QPainter &P, const QColor &Fill)
{
    // The outline cuts the top right corner from (20, 2) to (27, 9); the grey triangle drawn last
    // covers the paper just inside that cut as the folded flap.
    QPainterPath Sheet;
    Sheet.moveTo(6, 2);
    Sheet.lineTo(20, 2);
    Sheet.lineTo(27, 9);
    Sheet.lineTo(27, 30);
    Sheet.lineTo(6, 30);
    Sheet.closeSubpath();
    P.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.2));
    P.setBrush(Fill);
    P.drawPath(Sheet);
    P.setBrush(QColor(0xDD, 0xDD, 0xDD));
    P.drawPolygon(QPolygonF({QPointF(20, 2), QPointF(20, 9), QPointF(27, 9)}));
}

void DrawImage(QPainter &P)
{
    DrawSheet(P, QColor(0xE8, 0xF3, 0xFF));
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0xF2, 0xB6, 0x1E));
    P.drawEllipse(QPointF(12, 14), 2.8, 2.8);
    P.setBrush(QColor(0x3F, 0x8F, 0x3A));
    P.drawPolygon(QPolygonF({QPointF(8, 27), QPointF(15, 17), QPointF(19, 22), QPointF(22, 19), QPointF(26, 27)}));
}

void DrawAudio(QPainter &P)
{
    DrawSheet(P, QColor(0xF6, 0xEC, 0xFF));
    P.setPen(QPen(QColor(0x6A, 0x2C, 0x91), 2));
    P.drawLine(QPointF(14, 26), QPointF(14, 13));
    P.drawLine(QPointF(14, 13), QPointF(22, 11));
    P.drawLine(QPointF(22, 11), QPointF(22, 24));
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0x6A, 0x2C, 0x91));
    P.drawEllipse(QPointF(11.5, 26), 3, 2.3);
    P.drawEllipse(QPointF(19.5, 24), 3, 2.3);
}

void DrawVideo(QPainter &P)
{
    DrawSheet(P, QColor(0xFF, 0xEE, 0xE6));
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0x33, 0x33, 0x33));
    P.drawRect(QRectF(9, 12, 15, 14));
    P.setBrush(Qt::white);
    // Holes down both edges of the film: their tops are at 13.2, 16.5, 19.8 and 23.1, and the last
    // ends at 24.7, inside the frame that spans 12 to 26.
    for (int i = 0; i < 4; ++i) {
        P.drawRect(QRectF(10, 13.2 + i * 3.3, 1.6, 1.6));
        P.drawRect(QRectF(21.4, 13.2 + i * 3.3, 1.6, 1.6));
    }
    P.setBrush(QColor(0xE0, 0x4B, 0x1A));
    P.drawPolygon(QPolygonF({QPointF(14, 15), QPointF(14, 23), QPointF(20, 19)}));
}

void DrawDocument(QPainter &P)
{
    DrawSheet(P, Qt::white);
    P.setPen(QPen(QColor(0x3A, 0x6E, 0xC4), 1.6));
    for (int Line = 0; Line < 5; ++Line) {
        const double y = 12 + Line * 3.5;
        // The lines run from y = 12 to y = 26; the last stops at 18 like the end of a paragraph.
        P.drawLine(QPointF(10, y), QPointF(Line == 4 ? 18 : 23, y));
    }
}

void DrawArchive(QPainter &P)
{
    P.setPen(QPen(QColor(0x6B, 0x4A, 0x1E), 1.2));
    P.setBrush(QColor(0xD9, 0xA8, 0x5B));
    P.drawRect(QRectF(4, 9, 24, 20));
    P.setBrush(QColor(0xC4, 0x8E, 0x3C));
    P.drawRect(QRectF(3, 4, 26, 6));
    P.setPen(QPen(QColor(0x55, 0x55, 0x55), 2));
    for (int y = 11; y < 27; y += 3)
        P.drawLine(QPointF(15, y), QPointF(17, y));
}

void DrawCustom(QPainter &P)
{
    DrawSheet(P, QColor(0xF0, 0xF0, 0xF0));
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0x2E, 0x7D, 0x6B));
    P.drawPolygon(QPolygonF({QPointF(9, 12), QPointF(24, 12), QPointF(18, 19), QPointF(18, 26), QPointF(15, 27),
                             QPointF(15, 19)}));
}

} // namespace

QString FilterCategoryIconName(int Category)
{
    if (Category < 0 || Category >= FilterCategoryCount)
        return QString();
    return QString::fromLatin1(ThemeNames[Category]);
}

QIcon FilterCategoryFallbackIcon(int Category)
{
    static void (*const Painters[FilterCategoryCount])(QPainter &) = {DrawImage,    DrawAudio,   DrawVideo,
                                                                         DrawDocument, DrawArchive, DrawCustom};
    if (Category < 0 || Category >= FilterCategoryCount)
        return QIcon();
    QPixmap Picture(Side, Side);
    // A new pixmap starts with undefined contents, so it has to be cleared before painting.
    Picture.fill(Qt::transparent);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    Painters[Category](P);
    // The painter has to let go of the pixmap before it is copied into the icon.
    P.end();
    return QIcon(Picture);
}

QIcon FilterCategoryIcon(int Category)
{
    // The fallback is an ordinary argument, so it is painted on each call, even when the theme's
    // icon is the one returned.
    return QIcon::fromTheme(FilterCategoryIconName(Category), FilterCategoryFallbackIcon(Category));
}

/*
 * Measures grabbed images by pixel contrast; an area in widget coordinates goes through
 * DevicePixels before MostContrast scans it.
 */
#include "Pixels.h"

#include "utsReadableColors.h"

#include <algorithm>

double MostContrast(const QImage &Image, const QRect &Area, const QColor &Background)
{
    // An Area wholly outside the image leaves this 1 as the result.
    double Most = 1;
    const QRect Inside = Area & Image.rect();
    for (int y = Inside.top(); y <= Inside.bottom(); ++y)
        for (int x = Inside.left(); x <= Inside.right(); ++x)
            Most = std::max(Most, ContrastRatio(Image.pixelColor(x, y), Background));
    return Most;
}

int DifferingPixels(const QImage &A, const QImage &B)
{
    int Count = 0;
    // Only the overlap from the top left is compared, so rows or columns that one image lacks add
    // nothing.
    for (int y = 0; y < std::min(A.height(), B.height()); ++y)
        for (int x = 0; x < std::min(A.width(), B.width()); ++x)
            Count += ContrastRatio(A.pixelColor(x, y), B.pixelColor(x, y)) >= 3.0;
    return Count;
}

QRect DevicePixels(const QImage &Image, const QRect &Area)
{
    const qreal Ratio = Image.devicePixelRatio();
    // Rounds outward, so partly covered pixels count: at ratio 1.5, x 1 with width 1 spans 1.5 to
    // 3 and becomes pixels 1 and 2.
    return QRectF(QPointF(Area.topLeft()) * Ratio, QSizeF(Area.size()) * Ratio).toAlignedRect() & Image.rect();
}

#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// Reading what a widget drew: contrasts of grabbed pixels at any scale factor.

// The highest contrast of any pixel in Area (in device pixels) of Image to Background.
double MostContrast(const QImage &Image, const QRect &Area, const QColor &Background);
// Pixels of A and B that differ by a contrast of 3:1 or more.
int DifferingPixels(const QImage &A, const QImage &B);
// Area, given in the widget's coordinates, in the device pixels of Image.
QRect DevicePixels(const QImage &Image, const QRect &Area);

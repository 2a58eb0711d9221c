#pragma once

#include <QProxyStyle>

// The application's style with check boxes and radio buttons whose outline stands out from
// the window around them, in light and dark palettes alike (styles outline them in the window
// colour darkened a little, which a dark theme leaves nearly invisible).
class TReadableStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Over the application's current style.
    TReadableStyle();

    void drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                       const QWidget *Widget = nullptr) const override;
};

// Puts TReadableStyle over the application's style, once.
void UseReadableStyle();

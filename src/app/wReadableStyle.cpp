#include "wReadableStyle.h"

#include "utsReadableColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyleOption>

TReadableStyle::TReadableStyle() : QProxyStyle() {}

void TReadableStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                                   const QWidget *Widget) const
{
    // Item views set up their own boxes' colours for their rows.
    if ((Element == PE_IndicatorCheckBox || Element == PE_IndicatorRadioButton)
        && qobject_cast<const QAbstractButton *>(Widget)) {
        if (const auto *Button = qstyleoption_cast<const QStyleOptionButton *>(Option)) {
            QStyleOptionButton Readable(*Button);
            const QPalette::ColorGroup Group = Readable.palette.currentColorGroup();
            const QColor Around = Readable.palette.color(Group, QPalette::Window);
            // Styles outline a box in the window colour darkened by 140 % and lightened by 110 %,
            // a round one darkened by 150 %: where that does not stand out, give them the colour that
            // comes out as Outline.
            const bool Round = Element == PE_IndicatorRadioButton;
            // A round outline is smoothed and never shows its full colour: it takes a stronger one.
            const QColor Outline = ReadableBlend(Readable.palette.color(Group, QPalette::WindowText), Around, 0.6,
                                                 Round ? 4.5 : MarkContrast);
            const QColor Drawn = Round ? Around.darker(150) : Around.darker(140).lighter(110);
            if (ContrastRatio(Drawn, Around) < MarkContrast)
                Readable.palette.setColor(Group, QPalette::Window,
                                          Round ? Outline.lighter(150) : Outline.darker(110).lighter(140));
            QProxyStyle::drawPrimitive(Element, &Readable, Painter, Widget);
            return;
        }
    }
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
}

void UseReadableStyle()
{
    if (!qobject_cast<TReadableStyle *>(QApplication::style()))
        QApplication::setStyle(new TReadableStyle);
}

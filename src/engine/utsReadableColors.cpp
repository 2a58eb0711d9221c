#include "utsReadableColors.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(double Channel)
{
    return Channel <= 0.04045 ? Channel / 12.92 : std::pow((Channel + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(const QColor &Color)
{
    const QColor C = Color.toRgb();
    return 0.2126 * Linear(C.redF()) + 0.7152 * Linear(C.greenF()) + 0.0722 * Linear(C.blueF());
}

double ContrastRatio(const QColor &A, const QColor &B)
{
    const double LA = RelativeLuminance(A), LB = RelativeLuminance(B);
    return (std::max(LA, LB) + 0.05) / (std::min(LA, LB) + 0.05);
}

QColor MixColors(const QColor &From, const QColor &To, double Amount)
{
    const QColor F = From.toRgb(), T = To.toRgb();
    const auto Mix = [Amount](int A, int B) { return int(std::lround(A + (B - A) * Amount)); };
    return QColor(Mix(F.red(), T.red()), Mix(F.green(), T.green()), Mix(F.blue(), T.blue()));
}

QColor ReadableBlend(const QColor &Text, const QColor &Background, double Amount, double MinContrast)
{
    if (ContrastRatio(Text, Background) < MinContrast)
        return Text.toRgb();
    // The contrast falls steadily as the text nears the background: halve the step until
    // the furthest blend that still reads is found.
    double Low = 0, High = std::clamp(Amount, 0.0, 1.0);
    if (ContrastRatio(MixColors(Text, Background, High), Background) >= MinContrast)
        return MixColors(Text, Background, High);
    for (int Step = 0; Step < 16; ++Step) {
        const double Middle = (Low + High) / 2;
        (ContrastRatio(MixColors(Text, Background, Middle), Background) >= MinContrast ? Low : High) = Middle;
    }
    return MixColors(Text, Background, Low);
}

QPalette CheckBoxPalette(const QPalette &Base, const QColor &Text, const QColor &Background)
{
    QPalette Result = Base;
    Result.setColor(QPalette::Text, Text);
    Result.setColor(QPalette::Base, Background);
    // Styles outline the box in the window colour darkened by 140 % and lightened again by
    // 110 %: choose the window colour that gives an outline of MarkContrast to the row.
    const QColor Outline = ReadableBlend(Text, Background, 0.6, MarkContrast);
    Result.setColor(QPalette::Window, Outline.darker(110).lighter(140));
    Result.setColor(QPalette::WindowText, Text);
    return Result;
}

QPalette HeaderPanelPalette(const QPalette &From)
{
    QPalette Panel = From;
    Panel.setColor(QPalette::Window, From.color(QPalette::Base));
    Panel.setColor(QPalette::WindowText, From.color(QPalette::Text));
    return Panel;
}

QColor HeadingColor(const QPalette &From, const QColor &Accent)
{
    return ContrastRatio(Accent, From.color(QPalette::Base)) >= 4.5 ? Accent : From.color(QPalette::Text);
}

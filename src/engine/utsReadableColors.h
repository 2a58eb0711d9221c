#pragma once

// Colours worked out from a palette so that they read in light and dark themes alike:
// contrast by relative luminance, text dimmed only as far as it stays readable, and the
// colours a style is given to draw a check box that stands out from its row.

#include <QColor>
#include <QPalette>

// The relative luminance of Color (0 for black to 1 for white), from its sRGB channels.
double RelativeLuminance(const QColor &Color);
// The contrast ratio of two colours, from 1 (equal luminance) to 21 (black on white).
double ContrastRatio(const QColor &A, const QColor &B);
// From (Amount 0) towards To (Amount 1), channel by channel.
QColor MixColors(const QColor &From, const QColor &To, double Amount);
// Text moved towards Background by up to Amount, only as far as a contrast of MinContrast
// remains; Text itself when it does not reach MinContrast to begin with.
QColor ReadableBlend(const QColor &Text, const QColor &Background, double Amount, double MinContrast = 4.5);

// The palette of a header panel of a window: the base colour behind the text colour, as a
// light theme shows white and a dark one its own dark base.
QPalette HeaderPanelPalette(const QPalette &From);
// The colour of a heading on such a panel: Accent where it reads at 4.5:1 on the base colour,
// else the text colour.
QColor HeadingColor(const QPalette &From, const QColor &Accent);

// The least contrast of check box outlines and other marks that are not text.
constexpr double MarkContrast = 3.0;

// Palette for a style drawing a check box on a row of Background in Text: the box is
// filled with Background, its mark drawn in Text and its outline (which styles take from
// the window colour, darkened) made to stand out from Background by MarkContrast.
QPalette CheckBoxPalette(const QPalette &Base, const QColor &Text, const QColor &Background);

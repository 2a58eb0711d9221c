#pragma once

// Icons of the six file-type categories: the desktop's icon theme where it has one, else a
// small picture drawn here, so that the panel shows them without any theme installed.

#include <QIcon>

// Theme name of a category's icon (index 0 .. FilterCategoryCount - 1).
QString FilterCategoryIconName(int Category);
// The drawn picture used when the theme has no such icon.
QIcon FilterCategoryFallbackIcon(int Category);
// The theme's icon, or the drawn one.
QIcon FilterCategoryIcon(int Category);

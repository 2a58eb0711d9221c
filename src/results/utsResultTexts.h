#pragma once

// Texts of the results tree, computed when a row is painted, in the default locale.

#include "clResultsModel.h"

#include <QString>

// A packed local date and time as the short date, then a space and the long time format
// without a time-zone name unless the time is midnight. Empty for an impossible date.
QString ResultDateText(int32_t Age);

// "1,234 Files (2 KB each), total group size: 2.41 MB" for a group node.
QString GroupHeaderText(const TResultNode &Group);

// The text of a cell: file name, size, extension, date, directory for a file node; the
// header line in column 0 of a group node; "ERROR" in every column of a node without record.
QString ResultCellText(const TResultNode &Node, int Column);

// The hint of a file node: name, path and size lines, leaving out an empty name or path.
// Empty for a group node.
QString ResultHintText(const TResultNode &Node);

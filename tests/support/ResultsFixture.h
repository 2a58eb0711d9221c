#pragma once

#include "clResultsModel.h"

#include <QString>

// Fills a small results tree from a layout: groups split by '|', each "size:name,name*,..."
// where '*' marks a checked file. Count says whether the files are counted as a load counts.
void FillResults(TResultsModel &Model, const QString &Layout, bool Count = true);

#pragma once

#include <QString>

// The product's web site (support page at "/support", update page at "/update/update/"),
// its maker and the year of this release.
inline QString ProductWebSite() { return QStringLiteral("https://www.paxmere.example"); }
inline QString ProductMaker() { return QStringLiteral("Vantrel"); }
inline QString ProductReleaseYear() { return QStringLiteral("2026"); }

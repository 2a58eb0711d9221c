#pragma once

#include <QColor>
#include <QStringList>

// Writes a tiny icon theme "paxtest" into Dir with one 16-pixel icon of colour Fill for each
// name, and makes it the application's theme, so that icon lookups do not depend on what this
// machine has installed. False when a file could not be written.
bool InstallTestIconTheme(const QString &Dir, const QStringList &Names, const QColor &Fill);

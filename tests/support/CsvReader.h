#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reads CSV as RFC 4180 writes it: records end in CRLF; a quoted field may hold commas, line
// breaks and doubled quotes. A last record without its CRLF is read too.
QList<QStringList> ReadCsv(const QString &Text);

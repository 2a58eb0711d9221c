#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Paths are bytes on this system. A path is carried in a QString as its UTF-8 text; each byte
// that is not part of a valid UTF-8 sequence is carried as the lone surrogate U+DC80..U+DCFF
// (U+DC00 plus the byte). These two functions are the only way between the two forms: every
// path that reaches a system call is made by PathToBytes.

// The bytes of a path as the system knows it; PathToBytes(PathFromBytes(b)) == b for all b.
QByteArray PathToBytes(const QString &Path);
// The program's string for the bytes of a path (a name or a whole path).
QString PathFromBytes(QByteArrayView Bytes);

// True when the path holds a byte that is not valid UTF-8 (a lone surrogate U+DC80..U+DCFF).
bool PathHasStrayBytes(const QString &Path);
// The path for showing: each stray byte as "\xHH" (upper-case hex), everything else as it is.
QString PathForDisplay(const QString &Path);

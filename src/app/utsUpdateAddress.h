#pragma once

#include <QString>

// What the update page is told about the system: "osUnknown", the architecture (.x64 or
// .x86), the kernel's major, minor and patch numbers as version and build, two zeros for the
// service pack, and "A" for an administrator (root, or a member of sudo or wheel) else "S".
QString OsDescription();

// Pieces of OsDescription, for tests and other systems.
QString OsDescriptionFrom(bool Is64Bit, const QString &KernelRelease, bool IsAdmin);

// The update page with the program's version and the system description in its query.
QString BuildUpdateAddress();

// Encodes a query value: letters, digits and ! $ ' ( ) * - . _ @ stay, a blank becomes "+",
// every other byte of the UTF-8 form becomes "%" and two lower-case hex digits.
QString EncodeQueryValue(const QString &Value);

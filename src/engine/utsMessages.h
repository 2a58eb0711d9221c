#pragma once

// The program's texts, looked up by their CONST_ names in a table compiled into the program.

#include <QString>
#include <QVariantList>

#include <stdexcept>

// Thrown when a name is not in the catalogue: a programming error, never a user error.
class EMessageNotFound : public std::runtime_error
{
public:
    explicit EMessageNotFound(const QString &Name);
    const QString &Name() const { return FName; }

private:
    QString FName;
};

// The text of the entry named Name, compared ignoring case. Throws EMessageNotFound.
// Safe from any thread.
QString GetMessage(const QString &Name);

// Fills the "%s" (string) and "%d" (integer) placeholders of Pattern in order with Args;
// "%%" gives "%". A placeholder without an argument left stays as written, extra arguments
// are ignored, and inserted text is never scanned again.
QString FillPlaceholders(const QString &Pattern, const QVariantList &Args);

// FillPlaceholders on the text of the entry named Name. Throws EMessageNotFound.
QString FormatMessage(const QString &Name, const QVariantList &Args);

/*
 * Splits CSV text in one pass, collecting characters into a field, fields into a row and rows into
 * the result, with a flag for being inside quotes.
 */
#include "CsvReader.h"

#include <utility>

QList<QStringList> ReadCsv(const QString &Text)
{
    QList<QStringList> Rows;
    QStringList Row;
    QString Field;
    bool Quoted = false;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (Quoted) {
            if (C == u'"' && I + 1 < Text.size() && Text[I + 1] == u'"')
                Field += C, ++I;
            else if (C == u'"')
                Quoted = false;
            else
                Field += C;
        } else if (C == u'"' && Field.isEmpty()) {
            // A quote opens a quoted field only at its start; after other characters it is
            // ordinary text.
            Quoted = true;
        } else if (C == u',') {
            Row << std::exchange(Field, {});
        } else if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') {
            Row << std::exchange(Field, {});
            Rows << std::exchange(Row, {});
            ++I;
        } else {
            Field += C;
        }
    }
    // Text that ends in CRLF leaves both empty here, so no extra row appears; "a," still gives "a"
    // and an empty field.
    if (!Field.isEmpty() || !Row.isEmpty())
        Rows << (Row << Field);
    return Rows;
}

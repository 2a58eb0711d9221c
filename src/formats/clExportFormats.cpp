/*
 * Turns groups of files into fdupes, JSON or CSV text by appending to the caller's string. A
 * writer is used in the order Begin, AddFile for each file, End. AddFile closes the open group
 * itself when the key changes, so the files of one group must arrive next to each other. For JSON
 * the paths go straight to the output while times and check marks gather in two member strings,
 * which CloseGroup writes after the paths. Nothing is read back from the output, so the caller may
 * empty it between calls.
 */
#include "clExportFormats.h"

#include "plFileIO.h"
#include "plPathBytes.h"

#include <QDateTime>

#include <utility>

namespace {

const char kHex[] = "0123456789ABCDEF";
const char kLowerHex[] = "0123456789abcdef";

void Append(std::string &Out, QByteArrayView Bytes)
{
    Out.append(Bytes.data(), size_t(Bytes.size()));
}

// The length of the valid UTF-8 sequence at Bytes[I], or 0 for a byte that starts none.
size_t SequenceAt(QByteArrayView Bytes, qsizetype I)
{
    return Utf8SequenceLength(Bytes.data() + I, size_t(Bytes.size() - I));
}

bool CsvNeedsQuotes(QByteArrayView Bytes)
{
    if (Bytes.isEmpty())
        return false;
    // A space at either end is quoted because a reader could otherwise trim it and lose part of
    // the name.
    if (Bytes.front() == ' ' || Bytes.back() == ' ')
        return true;
    for (const char C : Bytes)
        if (C == ',' || C == '"' || C == '\n' || C == '\r')
            return true;
    return false;
}

} // namespace

std::optional<TExportFormat> ExportFormatByName(QStringView Name)
{
    if (Name == QLatin1String("fdupes"))
        return TExportFormat::Fdupes;
    if (Name == QLatin1String("json"))
        return TExportFormat::Json;
    if (Name == QLatin1String("csv"))
        return TExportFormat::Csv;
    return std::nullopt;
}

void AppendEscapedPath(std::string &Out, QByteArrayView Bytes)
{
    qsizetype I = 0;
    while (I < Bytes.size()) {
        const unsigned char C = static_cast<unsigned char>(Bytes[I]);
        if (C == '\\') {
            Out += "\\\\";
        } else if (C == '\n') {
            Out += "\\n";
        } else if (C == '\r') {
            Out += "\\r";
        } else if (const size_t N = SequenceAt(Bytes, I)) {
            // A valid sequence is copied whole, and the continue skips the single step below.
            // Bytes C3 A9 pass unchanged, while a lone E9 becomes "\xE9". Plain ASCII comes
            // through here too, with length 1, so a tab is not escaped.
            Append(Out, Bytes.sliced(I, qsizetype(N)));
            I += qsizetype(N);
            continue;
        } else {
            Out += "\\x";
            Out += kHex[C >> 4];
            Out += kHex[C & 0xF];
        }
        ++I;
    }
}

void AppendJsonString(std::string &Out, QByteArrayView Bytes)
{
    Out += '"';
    qsizetype Plain = 0; // start of the run not yet written
    qsizetype I = 0;
    while (I < Bytes.size()) {
        const unsigned char C = static_cast<unsigned char>(Bytes[I]);
        // A high byte that starts valid UTF-8 joins the pending run; a stray one drops through to
        // the escaping below, just as a quote or a control character does.
        if (C >= 0x80) {
            if (const size_t N = SequenceAt(Bytes, I)) {
                I += qsizetype(N);
                continue;
            }
        } else if (C >= 0x20 && C != '"' && C != '\\') {
            ++I;
            continue;
        }
        Append(Out, Bytes.sliced(Plain, I - Plain));
        Plain = ++I;
        switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        case '\b': Out += "\\b"; break;
        case '\f': Out += "\\f"; break;
        default:
            // A control character as U+00XX, a stray byte as its lone surrogate U+DCXX.
            Out += C >= 0x80 ? "\\udc" : "\\u00";
            Out += kLowerHex[C >> 4];
            Out += kLowerHex[C & 0xF];
        }
    }
    Append(Out, Bytes.sliced(Plain));
    Out += '"';
}

void AppendCsvField(std::string &Out, QByteArrayView Bytes)
{
    if (!CsvNeedsQuotes(Bytes)) {
        Append(Out, Bytes);
        return;
    }
    Out += '"';
    for (const char C : Bytes) {
        // A quote inside the field is doubled, so a"b is written as "a""b".
        if (C == '"')
            Out += '"';
        Out += C;
    }
    Out += '"';
}

QString IsoUtcTime(int64_t MTimeNs)
{
    // Rounded down to the second, before the epoch too.
    int64_t Seconds = MTimeNs / 1000000000;
    // Division truncates toward zero: -1 ns gives 0 seconds and a negative remainder, so the
    // second becomes -1, which is 23:59:59 on the last day of 1969. Exact seconds have no
    // remainder and stay.
    if (MTimeNs % 1000000000 < 0)
        --Seconds;
    return QDateTime::fromSecsSinceEpoch(Seconds, Qt::UTC).toString(Qt::ISODate);
}

void TExportWriter::Begin(std::string &Out)
{
    if (FFormat == TExportFormat::Json)
        Out += '[';
    else if (FFormat == TExportFormat::Csv)
        Out += FChecks ? "group,size,path,modified,checked\r\n" : "group,size,path,modified\r\n";
}

void TExportWriter::AddFile(std::string &Out, int64_t GroupKey, int64_t Size, const QString &Path, int64_t MTimeNs,
                            bool Checked)
{
    // FInGroup is needed besides the key: FGroupKey starts at 0, so a first group with key 0 would
    // otherwise never be opened.
    const bool First = !FInGroup || GroupKey != FGroupKey;
    if (First) {
        CloseGroup(Out);
        FInGroup = true;
        FGroupKey = GroupKey;
        ++FGroups;
    }
    ++FFiles;
    const QByteArray Bytes = PathToBytes(Path);
    if (FFormat == TExportFormat::Fdupes) {
        AppendEscapedPath(Out, Bytes);
        Out += '\n';
        return;
    }
    // The time is plain ASCII.
    const QByteArray Time = IsoUtcTime(MTimeNs).toLatin1();
    // Without checks the number is the running count, starting at 1, whatever keys the caller
    // uses.
    const std::string Group = std::to_string(FChecks ? GroupKey : FGroups);
    if (FFormat == TExportFormat::Json) {
        const char *Separator = First ? "" : ", ";
        if (First)
            Out += (FGroups > 1 ? ",\n{\"group\": " : "\n{\"group\": ") + Group + ", \"size\": " + std::to_string(Size)
                + ", \"paths\": [";
        Out += Separator;
        AppendJsonString(Out, Bytes);
        // The same separator goes into each array, so that entry N of paths, modified and checked
        // belongs to the same file.
        FModified += Separator;
        AppendJsonString(FModified, Time);
        if (FChecks) {
            FChecked += Separator;
            FChecked += Checked ? "true" : "false";
        }
        return;
    }
    Out += Group + ',' + std::to_string(Size) + ',';
    AppendCsvField(Out, Bytes);
    Out += ',';
    Append(Out, Time);
    if (FChecks)
        Out += Checked ? ",1" : ",0";
    Out += "\r\n";
}

void TExportWriter::CloseGroup(std::string &Out)
{
    // Reached with no group open on the first AddFile, and from End when no file was added.
    if (!FInGroup)
        return;
    if (FFormat == TExportFormat::Fdupes) {
        Out += '\n';
    } else if (FFormat == TExportFormat::Json) {
        // The exchange also empties the string, so the next group's array starts afresh.
        Out += "], \"modified\": [" + std::exchange(FModified, {}) + ']';
        if (FChecks)
            Out += ", \"checked\": [" + std::exchange(FChecked, {}) + ']';
        Out += '}';
    }
    FInGroup = false;
}

void TExportWriter::End(std::string &Out)
{
    CloseGroup(Out);
    // With no groups the bracket from Begin is closed at once, giving "[]", still a valid array.
    if (FFormat == TExportFormat::Json)
        Out += FGroups > 0 ? "\n]\n" : "]\n";
}

/*
 * Turns files, handed over one at a time, into fdupes, JSON or CSV text appended to the caller's
 * string. Call Begin once, AddFile for each file with the files of a group next to each other,
 * then End. AddFile notices a change of key and closes the previous group through CloseGroup,
 * which End also uses for the last one. The caller may write out and empty the string between
 * calls, because the writer keeps its state in its own members and never reads the string back.
 */
#include "clExportFormats.h"

#include "plFileIO.h"

#include <QDateTime>
#include <QFile>

#include <utility>

namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendUtf8(std::string &Out, QStringView Text)
{
    const QByteArray Bytes = Text.toUtf8();
    Out.append(Bytes.constData(), size_t(Bytes.size()));
}

bool CsvNeedsQuotes(QStringView Text)
{
    // Must come first: front() and back() need a non-empty view.
    if (Text.isEmpty())
        return false;
    if (Text.front() == QLatin1Char(' ') || Text.back() == QLatin1Char(' '))
        return true;
    for (QChar C : Text)
        if (C == QLatin1Char(',') || C == QLatin1Char('"') || C == QLatin1Char('\n') || C == QLatin1Char('\r'))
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

void AppendEscapedPath(std::string &Out, const char *Bytes, size_t Length)
{
    // Unsigned, so that bytes from 0x80 up give 8 to 15 after the shift and stay a valid index
    // into kHex.
    const auto *Text = reinterpret_cast<const unsigned char *>(Bytes);
    size_t I = 0;
    while (I < Length) {
        const unsigned char C = Text[I];
        // Doubling the backslash keeps a name that really contains "\n" as two characters distinct
        // from an escaped line feed.
        if (C == '\\') {
            Out += "\\\\";
        } else if (C == '\n') {
            Out += "\\n";
        } else if (C == '\r') {
            Out += "\\r";
        } else if (const size_t N = Utf8SequenceLength(Bytes + I, Length - I)) {
            Out.append(Bytes + I, N);
            // A whole sequence was copied, so the single-byte step at the end of the loop is
            // skipped.
            I += N;
            continue;
        } else {
            Out += "\\x";
            Out += kHex[C >> 4];
            Out += kHex[C & 0xF];
        }
        ++I;
    }
}

// Copies unescaped text in runs. For a"b, the quote at index 1 flushes "a", sets Plain to 2 and
// writes the escape; the call after the loop writes "b". Surrogate pairs are never split, as
// neither half ends a run.
void AppendJsonString(std::string &Out, QStringView Text)
{
    Out += '"';
    qsizetype Plain = 0; // start of the run not yet written
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I].unicode();
        if (C >= 0x20 && C != u'"' && C != u'\\')
            continue;
        AppendUtf8(Out, Text.mid(Plain, I - Plain));
        Plain = I + 1;
        switch (C) {
        case u'"': Out += "\\\""; break;
        case u'\\': Out += "\\\\"; break;
        case u'\n': Out += "\\n"; break;
        case u'\r': Out += "\\r"; break;
        case u'\t': Out += "\\t"; break;
        case u'\b': Out += "\\b"; break;
        case u'\f': Out += "\\f"; break;
        default:
            Out += "\\u00";
            Out += kHex[C >> 4];
            Out += kHex[C & 0xF];
        }
    }
    AppendUtf8(Out, Text.mid(Plain));
    Out += '"';
}

void AppendCsvField(std::string &Out, QStringView Text)
{
    if (!CsvNeedsQuotes(Text)) {
        AppendUtf8(Out, Text);
        return;
    }
    Out += '"';
    AppendUtf8(Out, Text.toString().replace(QLatin1Char('"'), QLatin1String("\"\"")));
    Out += '"';
}

QString IsoUtcTime(int64_t MTimeNs)
{
    // Rounded down to the second, before the epoch too.
    int64_t Seconds = MTimeNs / 1000000000;
    // Division truncates toward zero, so -1 ns gives 0 with remainder -1; the decrement makes it
    // -1, which is 23:59:59 on 31 December 1969.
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

void TExportWriter::AddFile(std::string &Out, int64_t GroupKey, int64_t Size, QStringView Path, int64_t MTimeNs,
                            bool Checked)
{
    // FInGroup makes the first file open a group even if its key equals the initial FGroupKey of
    // 0. A key that returns after another one starts a new group.
    const bool First = !FInGroup || GroupKey != FGroupKey;
    if (First) {
        // Has to precede the assignments below, since CloseGroup acts only while FInGroup still
        // describes the previous group.
        CloseGroup(Out);
        FInGroup = true;
        FGroupKey = GroupKey;
        ++FGroups;
    }
    ++FFiles;
    switch (FFormat) {
    case TExportFormat::Fdupes: {
        const QByteArray Bytes = QFile::encodeName(Path.toString());
        AppendEscapedPath(Out, Bytes.constData(), size_t(Bytes.size()));
        Out += '\n';
        break;
    }
    case TExportFormat::Json:
        if (First) {
            // FGroups already counts this group, so the comma appears from the second one on.
            Out += FGroups > 1 ? ",\n" : "\n";
            Out += '{';
            if (FChecks)
                Out += "\"group\": " + std::to_string(GroupKey) + ", ";
            // The size is written once per group, taken from its first file.
            Out += "\"size\": " + std::to_string(Size) + ", \"paths\": [";
        } else {
            Out += ", ";
        }
        AppendJsonString(Out, Path);
        // The "paths" array is still open in Out, so the parallel values are collected aside until
        // CloseGroup.
        if (FChecks) {
            const char *Separator = First ? "" : ", ";
            FModified += Separator;
            AppendJsonString(FModified, IsoUtcTime(MTimeNs));
            FChecked += Separator;
            FChecked += Checked ? "true" : "false";
        }
        break;
    case TExportFormat::Csv:
        // With keys 7 and 12, the group column reads 7 and 12 with checks, but 1 and 2 without.
        Out += std::to_string(FChecks ? GroupKey : FGroups) + ',' + std::to_string(Size) + ',';
        AppendCsvField(Out, Path);
        Out += ',';
        AppendUtf8(Out, IsoUtcTime(MTimeNs));
        if (FChecks)
            Out += Checked ? ",1" : ",0";
        Out += "\r\n";
        break;
    }
}

void TExportWriter::CloseGroup(std::string &Out)
{
    // Lets AddFile call this before the first group, and End when no file was added.
    if (!FInGroup)
        return;
    if (FFormat == TExportFormat::Fdupes)
        Out += '\n';
    else if (FFormat == TExportFormat::Json && FChecks)
        Out += "], \"modified\": [" + std::exchange(FModified, {}) + "], \"checked\": [" + std::exchange(FChecked, {})
            + "]}";
    else if (FFormat == TExportFormat::Json)
        Out += "]}";
    FInGroup = false;
}

void TExportWriter::End(std::string &Out)
{
    CloseGroup(Out);
    // Without groups the bracket from Begin is closed directly, giving "[]" and a line feed.
    if (FFormat == TExportFormat::Json)
        Out += FGroups > 0 ? "\n]\n" : "]\n";
}

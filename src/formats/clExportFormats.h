#pragma once

// Text forms of search results for scripts and other programs: fdupes' form (one path a line,
// a blank line after each group), JSON (an array of groups) and CSV (RFC 4180, one row per
// file). The writer appends to a byte string, group after group, so a large result is written
// out in pieces. The window's export and the command line both write through it.
//
// Paths are written as their bytes (the file system's names), whatever they are: in fdupes'
// form a byte that is not part of valid UTF-8 as "\xHH", in JSON as the escape "\udcXX" (the
// lone surrogate that stands for it), in CSV as the byte itself.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>

enum class TExportFormat { Fdupes, Json, Csv };

// "fdupes", "json" or "csv"; nothing for any other name.
std::optional<TExportFormat> ExportFormatByName(QStringView Name);

// A path's bytes as fdupes' form writes them: a backslash as "\\", a line feed as "\n", a
// carriage return as "\r" and every byte that is not part of valid UTF-8 as "\xHH" (two
// upper-case hex digits); everything else as it stands.
void AppendEscapedPath(std::string &Out, QByteArrayView Bytes);

// A JSON string literal (quotes included) of a path's bytes. Valid UTF-8 is written as it is;
// each other byte as "\udcXX", so that a reader that maps lone surrogates U+DC80..U+DCFF back
// to bytes (Python's json plus os.fsencode) gets the exact bytes.
void AppendJsonString(std::string &Out, QByteArrayView Bytes);

// A CSV field of a path's raw bytes, quoted when it holds a comma, a quote, a line break or a
// leading or trailing space.
void AppendCsvField(std::string &Out, QByteArrayView Bytes);

// Nanoseconds since the epoch as ISO 8601 UTC to the second ("2024-05-01T12:30:00Z").
QString IsoUtcTime(int64_t MTimeNs);

// Every form writes, for each file, its group, size, path and modification time; JSON as an
// object per group: {"group": N, "size": BYTES, "paths": [...], "modified": [...]}.
enum class TExportColumns {
    Plain,
    // Also the check mark of each file: a "checked" column of 1 and 0 in CSV, in JSON an
    // array "checked" beside "modified". The group number is the caller's GroupKey rather
    // than a count of the groups written.
    WithChecks,
};

class TExportWriter
{
public:
    explicit TExportWriter(TExportFormat Format, TExportColumns Columns = TExportColumns::Plain)
        : FFormat(Format), FChecks(Columns == TExportColumns::WithChecks)
    {
    }

    // What comes before the first group (the JSON array's bracket, the CSV header row).
    void Begin(std::string &Out);
    // One file; files come group after group, and a new GroupKey starts a new group.
    // Checked is written only with TExportColumns::WithChecks.
    void AddFile(std::string &Out, int64_t GroupKey, int64_t Size, const QString &Path, int64_t MTimeNs,
                 bool Checked = false);
    // What closes the last group and the whole text.
    void End(std::string &Out);

    int64_t Groups() const { return FGroups; }
    int64_t Files() const { return FFiles; }

private:
    void CloseGroup(std::string &Out);

    TExportFormat FFormat;
    bool FChecks;
    // The open JSON group's parallel arrays, written when it closes.
    std::string FModified;
    std::string FChecked;
    int64_t FGroups = 0;
    int64_t FFiles = 0;
    int64_t FGroupKey = 0;
    bool FInGroup = false;
};

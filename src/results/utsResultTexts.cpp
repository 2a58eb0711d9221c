/*
 * Turns result nodes into the strings the tree shows. ResultCellText picks the text of one cell,
 * handing groups to GroupHeaderText and dates to ResultDateText, while ResultHintText joins its
 * lines by itself. The functions keep no state, and dates and counts follow the default QLocale at
 * the moment of the call.
 */
#include "utsResultTexts.h"

#include "plPathBytes.h"

#include "clSortResults.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"

#include <QDateTime>
#include <QLocale>

#include <limits>

namespace {

// The locale's long time format with its time-zone field left out: a packed time has none.
QString TimeFormatWithoutZone()
{
    const QString format = QLocale().timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        // Text between single quotes is literal in a Qt format, so a t inside them stays.
        // "HH:mm:ss t" becomes "HH:mm:ss " and simplified() then drops the blank left at the end.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    return result.simplified();
}

} // namespace

QString ResultDateText(int32_t Age)
{
    // Unsigned, so the shift brings in no sign bits for years from 2044 on, which set the top bit.
    // Date word 22631 splits into 44, 3 and 7, thus 2024-03-07; time word 28847 into 14, 5 and 15,
    // thus 14:05:30, since seconds are stored in steps of two.
    const uint32_t packed = uint32_t(Age);
    const int dateWord = int(packed >> 16);
    const int timeWord = int(packed & 0xFFFF);
    const QDate date(1980 + (dateWord >> 9), (dateWord >> 5) & 0x0F, dateWord & 0x1F);
    const QTime time(timeWord >> 11, (timeWord >> 5) & 0x3F, (timeWord & 0x1F) * 2);
    // An Age of 0 gives month 0 and day 0, which is no date, so the text is empty.
    if (!date.isValid() || !time.isValid())
        return QString();
    const QLocale locale;
    QString text = locale.toString(date, QLocale::ShortFormat);
    if (time != QTime(0, 0))
        text += u' ' + locale.toString(time, TimeFormatWithoutZone());
    return text;
}

QString GroupHeaderText(const TResultNode &Group)
{
    const int64_t count = Group.ChildCount();
    const int64_t size = Group.Size();
    // A size read from a damaged session can be anything: the total stops at the largest one.
    int64_t total = 0;
    // A child count is not negative, so the sign of size alone tells at which end the product
    // overflowed.
    if (__builtin_mul_overflow(size, count, &total))
        total = size < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    // A group left with one file after a removal is no "1 Files".
    if (count == 1)
        return FillPlaceholders(QStringLiteral("1 file (%s)"), {FileSizeText(size)});
    return FormatMessage(QStringLiteral("CONST_ListViewHeaderText"),
                         {QLocale().toString(qlonglong(count)), FileSizeText(size), FileSizeText(total)});
}

QString ResultCellText(const TResultNode &Node, int Column)
{
    const TFileData *data = Node.Data.get();
    // Tested before the kind, so a group without a record shows ERROR as well.
    if (!data)
        return QStringLiteral("ERROR");
    if (Node.NodeKind == nkGroup)
        return Column == rcName ? GroupHeaderText(Node) : QString();
    switch (Column) {
    case rcName:
        return PathForDisplay(data->Name);
    case rcSize:
        return FileSizeText(data->Size);
    case rcType:
        return PathForDisplay(FileExtension(data->Name).toString());
    case rcDate:
        return ResultDateText(data->Age);
    case rcPath:
        return PathForDisplay(data->Dir);
    default:
        return QString();
    }
}

QString ResultHintText(const TResultNode &Node)
{
    const TFileData *data = Node.Data.get();
    if (!data || Node.NodeKind == nkGroup)
        return QString();
    QString hint;
    if (!data->Name.isEmpty())
        hint += GetMessage(QStringLiteral("CONST_FileName")) + u": " + PathForDisplay(data->Name) + u'\n';
    if (!data->Dir.isEmpty())
        hint += GetMessage(QStringLiteral("CONST_Folder")) + u": " + PathForDisplay(data->Dir) + u'\n';
    hint += GetMessage(QStringLiteral("CONST_FileSize")) + u": " + FileSizeText(data->Size);
    return hint;
}

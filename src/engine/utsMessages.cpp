/*
 * Looks up the program's texts in a constant sorted table and fills in their placeholders. One
 * comparison function serves both the compile-time order check and the binary search, so the two
 * cannot disagree about the order. FormatMessage joins the steps: GetMessage finds the pattern or
 * throws, then FillPlaceholders copies it with the arguments put in.
 */
#include "utsMessages.h"

#include <array>
#include <shared_mutex>
#include <string_view>

namespace {

struct TMessageEntry
{
    std::string_view Name;
    const char *Text; // UTF-8
};

// Kept sorted by name ignoring case (checked at compile time below), searched by halving.
constexpr std::array MessageCatalogue{
    TMessageEntry{"CONST_APP_TITLE", "Vantrel Paxmere"},
    TMessageEntry{"CONST_ConfirmDel", "Are you sure you want to move this file to the Trash?"},
    TMessageEntry{"CONST_ConfirmDelPerma", "Are you sure you want to permanently delete this file?"},
    TMessageEntry{"CONST_ConfirmDelSelected",
                  "Are you sure you want to move the selected items to the Trash?"},
    TMessageEntry{"CONST_ConfirmDelSelectedPerma",
                  "Are you sure you want to permanently delete all of the selected files?"},
    TMessageEntry{"CONST_Copying_Files", "Copying Files"},
    TMessageEntry{"CONST_Copying_x_of_y_Files", "Copying Files: %d of %d"},
    TMessageEntry{"CONST_Deleted_x_of_y_Files", "Deleted %d out of %d Files"},
    TMessageEntry{"CONST_DeleteFile", "Delete File"},
    TMessageEntry{"CONST_DeleteSelection", "Delete Multiple Items"},
    TMessageEntry{"CONST_FileDateModified", "Date modified"},
    TMessageEntry{"CONST_FileName", "File Name"},
    TMessageEntry{"CONST_FileSize", "Size"},
    TMessageEntry{"CONST_Finished_Copying_i_Files", "Finished copying %d Files"},
    TMessageEntry{"CONST_Finished_Moving_i_Files", "Finished Moving %d Files"},
    TMessageEntry{"CONST_Folder", "Path"},
    TMessageEntry{"CONST_Folder_Does_Not_Exist", "Folder does not exist"},
    TMessageEntry{"CONST_ListViewHeaderText", "%s Files (%s each), total group size: %s"},
    TMessageEntry{"CONST_Moving_Files", "Moving Files"},
    TMessageEntry{"CONST_Moving_x_of_y_Files", "Moving Files: %d of %d"},
    TMessageEntry{"CONST_NewBackupDir", "Select default Backup Directory"},
    TMessageEntry{"CONST_Prepared_x_of_y_Files", "Prepared %d of %d Files"},
    TMessageEntry{"CONST_Sel_Dir", "Select Destination Directory"},
    TMessageEntry{"CONST_SelectDirToExclude", "Select directory to exclude"},
};

// Names are ASCII, so only ASCII letters fold; any other character matches only itself.
constexpr char16_t FoldAscii(char16_t c)
{
    // Folding to small letters also fixes where "_" sorts: it comes before "e", so CONST_Sel_Dir
    // precedes CONST_SelectDirToExclude. Folding to capitals would put "_" after "E" and reverse
    // the two.
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// Going through unsigned char keeps a byte of 0x80 or more from being sign-extended where char is
// signed.
constexpr char16_t ToChar16(char c) { return static_cast<unsigned char>(c); }
constexpr char16_t ToChar16(QChar c) { return c.unicode(); }

// A template, since the order check compares two string views while the lookup compares a string
// view with a QStringView. When one name is the start of the other, the shorter sorts first, as
// CONST_Folder does before CONST_Folder_Does_Not_Exist.
template<typename A, typename B>
constexpr int CompareIgnoringCase(const A &a, const B &b)
{
    const auto sizeA = static_cast<std::size_t>(a.size());
    const auto sizeB = static_cast<std::size_t>(b.size());
    for (std::size_t i = 0; i < sizeA && i < sizeB; ++i) {
        const char16_t ca = FoldAscii(ToChar16(a[i]));
        const char16_t cb = FoldAscii(ToChar16(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (sizeA == sizeB)
        return 0;
    return sizeA < sizeB ? -1 : 1;
}

constexpr bool StrictlySortedIgnoringCase()
{
    // Starts at 1 because each entry is compared with the one before it. Equal neighbours fail
    // too, so a duplicate name stops the build.
    for (std::size_t i = 1; i < MessageCatalogue.size(); ++i)
        if (CompareIgnoringCase(MessageCatalogue[i - 1].Name, MessageCatalogue[i].Name) >= 0)
            return false;
    return true;
}
static_assert(StrictlySortedIgnoringCase(),
              "MessageCatalogue must be sorted by name ignoring case, with unique names");

// The table never changes after start; lookups still take the catalogue's shared read lock.
std::shared_mutex CatalogueLock;

} // namespace

// The base class carries the readable message; FName keeps the bare name, so a handler need not
// cut it out of that message.
EMessageNotFound::EMessageNotFound(const QString &Name)
    : std::runtime_error(QStringLiteral("Constant \"%1\" not found").arg(Name).toStdString())
    , FName(Name)
{
}

QString GetMessage(const QString &Name)
{
    std::shared_lock lock(CatalogueLock);
    // The entry, if present, lies in [low, high). For "const_folder" among the 24 entries, mid
    // goes 12 (CONST_FileSize, too low), 18 (CONST_Moving_Files, too high), 15 (found). An unknown
    // or empty name shrinks the range to nothing and reaches the throw.
    std::size_t low = 0;
    std::size_t high = MessageCatalogue.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const int order = CompareIgnoringCase(MessageCatalogue[mid].Name, QStringView(Name));
        if (order == 0)
            return QString::fromUtf8(MessageCatalogue[mid].Text);
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    throw EMessageNotFound(Name);
}

QString FillPlaceholders(const QString &Pattern, const QVariantList &Args)
{
    QString result;
    result.reserve(Pattern.size() + 16 * Args.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        const QChar c = Pattern.at(i);
        // At the last character kind is a null QChar, so a lone "%" at the end is copied as it is.
        const QChar kind = i + 1 < Pattern.size() ? Pattern.at(i + 1) : QChar();
        // Tested before the placeholders, so "%%d" gives "%d" and uses up no argument.
        if (c == u'%' && kind == u'%') {
            result += u'%';
            ++i;
        } else if (c == u'%' && (kind == u's' || kind == u'd') && next < Args.size()) {
            const QVariant &arg = Args.at(next++);
            // "Copying Files: %d of %d" with 3 and 10 gives "Copying Files: 3 of 10"; with 3 alone
            // it gives "Copying Files: 3 of %d". A value that does not convert to a number prints
            // as 0 for "%d".
            result += kind == u's' ? arg.toString() : QString::number(arg.toLongLong());
            ++i;
        } else {
            result += c; // also a placeholder without an argument left: kept as written
        }
    }
    return result;
}

QString FormatMessage(const QString &Name, const QVariantList &Args)
{
    return FillPlaceholders(GetMessage(Name), Args);
}

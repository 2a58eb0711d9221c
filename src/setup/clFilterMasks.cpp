/*
 * Supplies the file masks of six categories and merges those of the ticked ones for a search. Each
 * list is an optional: unset means not loaded, which differs from a loaded list that is empty.
 * LoadFilterMasks fills only the unset ones, and BuildMaskList calls it itself. StoreFilterMasks
 * writes the loaded lists and unsets them, so the next load reads the store again.
 */
#include "clFilterMasks.h"

#include "clTextLists.h"
#include "plSettingsStore.h"

#include <QRegularExpression>

namespace {

// The rows follow TFilterCategory, and Defaults below is read with the same index, so both tables
// must keep the same order. The third column is the settings key of the list.
const TFilterCategoryInfo Categories[FilterCategoryCount] = {
    {"OPT_CheckBox_FilterImages", "Images", "FilterImageExtensions", "Images"},
    {"OPT_CheckBox_FilterAudio", "Audio Files", "FilterAudioExtensions", "Audio"},
    {"OPT_CheckBox_FilterVideo", "Video Files", "FilterVideoExtensions", "Video"},
    // The stored name is spelled "Extenstions"; existing settings use it.
    {"OPT_CheckBox_FilterDocuments", "Documents", "FilterDocumentExtenstions", "Documents"},
    {"OPT_CheckBox_FilterArchives", "Archives", "FilterArchiveExtensions", "Archives"},
    {"OPT_CheckBox_FilterCustom", "Custom Filter", "FilterCustom", "Custom"},
};

// Exactly one space must stand between two masks, because FilterDefaults splits at every space and
// would turn a double one into an empty mask. That is why the continued strings end or begin with
// a space. A mask may stand in several categories, as "*.raw" does in images and audio.
const char *const Defaults[FilterCategoryCount] = {
    "*.bmp *.dds *.exif *.gif *.ico *.img *.jfif *.jpeg *.jpg *.png *.tif *.tiff *.pbm *.pcd *.pct "
    "*.pcx *.pds *.pic *.pict *.psd *.psp *.raw *.tga *.webp"
    " *.heic *.heif *.avif *.svg *.cr2 *.cr3 *.nef *.arw *.dng *.orf *.rw2",
    "*.aa *.aac *.aif *.flac *.m2u *.m4a *.m4p *.m4r *.m4b *.mid *.midi *.mka *.mp2 *.mp3 *.ogg "
    "*.ram *.raw *.snd *.wav *.wave"
    " *.opus",
    "*.avi *.mpg *.mpeg *.vob *.mp4 *.m2ts *.mov *.3gp *.mkv *.flv *.rm *.rmvb *.swf *.wmv"
    " *.webm *.m4v",
    "*.doc *.dochtml *.docm *.docx *.dox *.edoc *.hlp *.htm *.html *.odc *.odf *.odif *.odm *.odp "
    "*.ods *.odt *.ofn *.oos *.oxt *.pdf *.ppnt *.pps *.ppsx *.ppt *.psw *.pub *.rt *.rtf *.smf "
    "*.sxc *.sxg *.sxi *.sxm *.xml *.sql *.txt *.xlc"
    " *.md *.epub *.odg",
    "*.a *.ar *.iso *.tar *.bz2 *.gz *.lz *.lzma *.7z *.ace *.arc *.arj *.cab *.rar *.sfx "
    "*.tar.gz *.wim *.xar *.zip"
    " *.xz *.zst *.deb *.rpm *.appimage",
    // Every name, with a dot or without (README, Makefile); a stored "*.*" stays as it is.
    "*",
};

const QString CountName = QStringLiteral("Count");

// WriteList recognises these names by its own pattern, so the two must change together.
QString ItemName(qsizetype Index)
{
    return QStringLiteral("Item") + QString::number(Index);
}

} // namespace

const TFilterCategoryInfo &FilterCategoryInfo(int Category)
{
    // There is no range check; Category must be a valid index.
    return Categories[Category];
}

QStringList FilterDefaults(int Category)
{
    return QString::fromLatin1(Defaults[Category]).split(QLatin1Char(' '));
}

TFilterMasks::TFilterMasks(SettingsStore &Store)
    : FStore(Store)
{
}

void TFilterMasks::LoadFilterMasks()
{
    for (int C = 0; C < FilterCategoryCount; ++C) {
        // A list that is already loaded may have been changed by SetMasks, and reading it again
        // would lose that change.
        if (FLists[C])
            continue;
        QStringList List = ReadList(QLatin1String(Categories[C].StoreName));
        if (List.isEmpty()) {
            List = FilterDefaults(C);
            SortTextList(List);
        }
        FLists[C] = List;
    }
}

bool TFilterMasks::StoreFilterMasks()
{
    for (int C = 0; C < FilterCategoryCount; ++C) {
        if (!FLists[C])
            continue;
        WriteList(QLatin1String(Categories[C].StoreName), *FLists[C]);
        // From here on Masks() gives an empty list for this category until it is loaded again.
        FLists[C].reset();
    }
    return FStore.Sync();
}

QStringList TFilterMasks::Masks(int Category) const
{
    return FLists[Category].value_or(QStringList());
}

void TFilterMasks::SetMasks(int Category, const QStringList &Masks)
{
    QStringList List = Masks;
    SortTextList(List);
    // Assigning a value also marks the category as loaded, so a later LoadFilterMasks leaves it
    // alone and StoreFilterMasks writes it.
    FLists[Category] = List;
}

QStringList TFilterMasks::BuildMaskList(bool UseFilter, const TFilterChecks &Checked)
{
    // Must come first: it sets every optional, which the dereference in the loop below relies on.
    LoadFilterMasks();
    QStringList Target;
    if (!UseFilter)
        return Target;
    // With images and audio both ticked, "*.raw" is added once. With nothing ticked the result is
    // empty, just as it is without a filter.
    for (int C = 0; C < FilterCategoryCount; ++C)
        if (Checked[C])
            for (const QString &Mask : *FLists[C])
                AddUniqueText(Target, Mask);
    return Target;
}

// "Count", then that many items. A count that is missing, not a number or larger than the
// values present reads only the items that are there; empty items are skipped.
QStringList TFilterMasks::ReadList(const QString &Key) const
{
    QStringList List;
    const qint32 Count = FStore.ReadInteger(Key, CountName).value_or(0);
    const qsizetype Present = FStore.ValueNames(Key).size();
    // Present also counts the "Count" value itself. With a Count of 1000 and Item0 to Item2
    // stored, it is 4, so Item3 is tried, reads as empty and is skipped. A negative Count reads
    // nothing.
    for (qsizetype I = 0; I < qMin<qsizetype>(Count, Present); ++I) {
        const QString Mask = FStore.ReadString(Key, ItemName(I)).value_or(QString());
        if (!Mask.isEmpty())
            List.append(Mask);
    }
    return List;
}

void TFilterMasks::WriteList(const QString &Key, const QStringList &Masks)
{
    static const QRegularExpression ItemPattern(QStringLiteral("^Item(\\d+)$"));
    for (qsizetype I = 0; I < Masks.size(); ++I)
        FStore.WriteString(Key, ItemName(I), Masks[I]);
    FStore.WriteInteger(Key, CountName, qint32(Masks.size()));
    // Items a longer earlier list left behind.
    const QStringList Names = FStore.ValueNames(Key);
    for (const QString &Name : Names) {
        const QRegularExpressionMatch Match = ItemPattern.match(Name);
        // If the earlier list had five masks and this one has three, Item3 and Item4 are deleted.
        // Names that do not fit the pattern, such as "Count", stay.
        if (Match.hasMatch() && Match.captured(1).toLongLong() >= Masks.size())
            FStore.DeleteValue(Key, Name);
    }
}

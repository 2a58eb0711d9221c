/*
 * Holds the protected folders in one list, sorted and free of exact duplicates, and mirrors it in
 * the settings store. Load fills the list; SetEntries replaces it and writes it at once, and
 * RestoreDefaults is SetEntries with no entries. ActiveFolders derives the checked paths from it
 * on each call.
 */
#include "clProtectDirs.h"

#include "clExcludeDirs.h"
#include "clTextLists.h"
#include "plSettingsStore.h"

const QString TProtectDirs::StoreKey = QStringLiteral("ProtectDirs");

TProtectDirs::TProtectDirs(SettingsStore &Store) : FStore(Store) {}

void TProtectDirs::Load()
{
    FEntries.clear();
    if (!FStore.KeyExists(StoreKey))
        return;
    for (const QString &Name : FStore.ValueNames(StoreKey)) {
        const QString Entry = FStore.ReadString(StoreKey, Name).value_or(QString());
        if (EntryPath(Entry).isEmpty())
            continue;
        AddUniqueText(FEntries, Entry, Qt::CaseSensitive);
    }
}

bool TProtectDirs::Store()
{
    // The old values go first; otherwise a list shrinking from three entries to one would leave
    // "1" and "2" behind for the next Load to pick up.
    FStore.DeleteKey(StoreKey);
    for (qsizetype I = 0; I < FEntries.size(); ++I)
        FStore.WriteString(StoreKey, QString::number(I), FEntries[I]);
    return FStore.Sync();
}

const QStringList &TProtectDirs::Entries(int) const
{
    return FEntries;
}

void TProtectDirs::SetEntries(int, const QStringList &Entries)
{
    FEntries.clear();
    for (const QString &Entry : Entries)
        if (!EntryPath(Entry).isEmpty())
            AddUniqueText(FEntries, Entry, Qt::CaseSensitive);
    Store();
}

void TProtectDirs::RestoreDefaults(int)
{
    SetEntries(0, {});
}

QStringList TProtectDirs::ActiveFolders() const
{
    QStringList Folders;
    for (const QString &Entry : FEntries)
        if (EntryChecked(Entry))
            AddUniqueText(Folders, EntryPath(Entry), Qt::CaseSensitive);
    return Folders;
}

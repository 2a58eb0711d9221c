/*
 * Keeps integers and strings in a per-user QSettings store, addressed by a key (a group path) and
 * a value name joined with a slash. Reads return nullopt for a missing value or an unsuitable
 * type, so callers can tell that from a stored 0 or empty string. Writes go to QSettings' memory
 * first; Sync pushes them to storage and reports whether access failed.
 */
#include "plSettingsStore.h"

SettingsStore::SettingsStore()
    : FSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                QStringLiteral("Paxmere"))
{
}

QString SettingsStore::Path(const QString &Key, const QString &Name)
{
    // An empty Key addresses the top level: "Name" rather than "/Name".
    return Key.isEmpty() ? Name : Key + QLatin1Char('/') + Name;
}

std::optional<qint32> SettingsStore::ReadInteger(const QString &Key, const QString &Name) const
{
    const QVariant Value = FSettings.value(Path(Key, Name));
    bool Ok = false;
    qint32 Result = 0;
    // The native format on Unix is a text file, so an integer written earlier comes back as a
    // string after a reload, while one set in this run is still an integer. Text that is not
    // wholly a decimal number, such as "12px", leaves Ok false.
    switch (Value.typeId()) {
    case QMetaType::QString:
        Result = Value.toString().toInt(&Ok, 10);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        Result = Value.toInt(&Ok); // fails outside the 32-bit range
        break;
    default:
        break;
    }
    if (!Ok)
        return std::nullopt;
    return Result;
}

std::optional<QString> SettingsStore::ReadString(const QString &Key, const QString &Name) const
{
    const QVariant Value = FSettings.value(Path(Key, Name));
    // Numbers are accepted as text too. Other types give nullopt, for example the string list
    // QSettings makes of an unquoted comma-separated entry.
    switch (Value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Value.toString();
    default:
        return std::nullopt;
    }
}

void SettingsStore::WriteInteger(const QString &Key, const QString &Name, qint32 Value)
{
    FSettings.setValue(Path(Key, Name), Value);
}

void SettingsStore::WriteString(const QString &Key, const QString &Name, const QString &Value)
{
    FSettings.setValue(Path(Key, Name), Value);
}

bool SettingsStore::ValueExists(const QString &Key, const QString &Name) const
{
    return FSettings.contains(Path(Key, Name));
}

bool SettingsStore::KeyExists(const QString &Key) const
{
    // The group is a state of FSettings that prefixes every later access, so each beginGroup needs
    // its endGroup before returning. A key exists only through its contents: one whose last value
    // is removed is gone as well.
    FSettings.beginGroup(Key);
    const bool Exists = !FSettings.childKeys().isEmpty() || !FSettings.childGroups().isEmpty();
    FSettings.endGroup();
    return Exists;
}

QStringList SettingsStore::ValueNames(const QString &Key) const
{
    FSettings.beginGroup(Key);
    const QStringList Names = FSettings.childKeys();
    FSettings.endGroup();
    return Names;
}

QStringList SettingsStore::SubKeys(const QString &Key) const
{
    // Only the direct children: with "A/B/C/x" stored, "A" gives "B".
    FSettings.beginGroup(Key);
    const QStringList Keys = FSettings.childGroups();
    FSettings.endGroup();
    return Keys;
}

void SettingsStore::DeleteValue(const QString &Key, const QString &Name)
{
    FSettings.remove(Path(Key, Name));
}

void SettingsStore::DeleteKey(const QString &Key)
{
    if (!Key.isEmpty()) // never wipe the whole store by accident
        FSettings.remove(Key);
}

bool SettingsStore::Sync()
{
    FSettings.sync();
    // The status keeps the first error met; a format error comes from reading a damaged
    // file, which the write above has replaced.
    return FSettings.status() != QSettings::AccessError;
}

QString SettingsStore::FileName() const
{
    return FSettings.fileName();
}

#pragma once

// Everything the program remembers between runs: keys below the program's root (such as
// "Main", "Settings" or "ExcludeDirs/windows"), each holding named 32-bit integers and
// strings. The backend is QSettings for organisation "Vantrel", application "Paxmere": an INI
// file under $XDG_CONFIG_HOME/Vantrel/ on Linux, the user's registry on Windows.
//
// An INI file keeps no types, so the kind of a value is decided by the reader: an integer
// reads back only when its text converts cleanly to a 32-bit integer; anything else (text,
// a list, a number out of range) reads as absent, so the caller keeps its default. A string
// reads back as written; an integer read as a string gives its decimal digits.
//
// A missing, empty or damaged file gives empty keys (values that can still be parsed are
// kept and survive the next write). A file or folder that cannot be written stops nothing:
// the values live on in memory for the run and Sync() reports false.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

class SettingsStore
{
public:
    SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Key is a path of names separated by "/" below the root; the empty key is the root.
    std::optional<qint32> ReadInteger(const QString &Key, const QString &Name) const;
    std::optional<QString> ReadString(const QString &Key, const QString &Name) const;
    void WriteInteger(const QString &Key, const QString &Name, qint32 Value);
    void WriteString(const QString &Key, const QString &Name, const QString &Value);

    bool ValueExists(const QString &Key, const QString &Name) const;
    // True when the key holds a value or a subkey (a file cannot hold an empty key).
    bool KeyExists(const QString &Key) const;
    // Names of the values directly in Key, in the backend's order (sorted for INI files).
    QStringList ValueNames(const QString &Key) const;
    QStringList SubKeys(const QString &Key) const;

    void DeleteValue(const QString &Key, const QString &Name);
    // Removes Key with all its values and subkeys; the root (empty key) is never removed.
    void DeleteKey(const QString &Key);

    // Writes pending changes. False when they could not be written (the values stay in
    // memory). A damaged file found on reading does not stop writing.
    bool Sync();

    // Where the values are kept (the INI file's path, or the registry key).
    QString FileName() const;

private:
    static QString Path(const QString &Key, const QString &Name);

    mutable QSettings FSettings;
};

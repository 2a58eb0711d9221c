/*
 * Writes the theme's index and images to disk first and only then points QIcon at them; a failed
 * write returns early and leaves the application's theme as it was.
 */
#include "IconTheme.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>

bool InstallTestIconTheme(const QString &Dir, const QStringList &Names, const QColor &Fill)
{
    const QString Theme = Dir + QStringLiteral("/paxtest");
    if (!QDir().mkpath(Theme + QStringLiteral("/16x16")))
        return false;
    QFile Index(Theme + QStringLiteral("/index.theme"));
    // Icons are found only in folders that Directories names, so it must match the folder created
    // above.
    const QByteArray Text = "[Icon Theme]\nName=paxtest\nDirectories=16x16\n\n[16x16]\nSize=16\nType=Fixed\n";
    if (!Index.open(QIODevice::WriteOnly) || Index.write(Text) != Text.size())
        return false;
    Index.close();
    QImage Image(16, 16, QImage::Format_ARGB32);
    Image.fill(Fill);
    for (const QString &Name : Names)
        if (!Image.save(Theme + QStringLiteral("/16x16/") + Name + QStringLiteral(".png")))
            return false;
    // Replaces the whole search path, so themes installed elsewhere are not found through it.
    QIcon::setThemeSearchPaths({Dir});
    QIcon::setThemeName(QStringLiteral("paxtest"));
    return true;
}

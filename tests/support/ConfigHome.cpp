/*
 * Writes and reads back the settings file; a failed check while writing fails the running test.
 */
#include "ConfigHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

void TestConfigHome::WriteConfig(const QByteArray &Content)
{
    QVERIFY(QDir().mkpath(FPath + QStringLiteral("/Vantrel")));
    QFile File(ConfigFile());
    QVERIFY(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    File.write(Content);
    // Bytes still buffered when the time is set would be written later and replace it.
    File.flush();
    // The first write is stamped one second ahead of the clock, the second two, so quick
    // successive writes still differ.
    QVERIFY(File.setFileTime(QDateTime::currentDateTime().addSecs(++FWrites), QFileDevice::FileModificationTime));
}

QByteArray TestConfigHome::ReadConfig() const
{
    QFile File(ConfigFile());
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

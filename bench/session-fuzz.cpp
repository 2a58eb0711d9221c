// libFuzzer target: any bytes read as a session file load without a crash, a hang or a leak,
// and the counts add up. A few real files in /tmp/paxmere-fuzz let inputs name existing
// files; build with -DPAXMERE_FUZZ=ON -DPAXMERE_SANITIZE=ON and clang.

#include "clSessionFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QDir().mkpath(QStringLiteral("/tmp/paxmere-fuzz"));
    for (const char *Name : {"a", "b", "c"}) {
        QFile F(QStringLiteral("/tmp/paxmere-fuzz/") + QLatin1String(Name));
        if (F.open(QIODevice::WriteOnly))
            F.write("x");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TResultsModel Model;
    QBuffer Buffer;
    Buffer.setData(reinterpret_cast<const char *>(Data), qsizetype(Size));
    Buffer.open(QIODevice::ReadOnly);
    ScanStatus.CancelProcess = false;
    const TSessionCounts Counts = ReadSessionFile(Buffer, Model);
    if (!Counts.Error.isEmpty() || Counts.Restored + Counts.Missing != Counts.Items
        || ScanStatus.FilesFound != Counts.Restored)
        std::abort();
    return 0;
}

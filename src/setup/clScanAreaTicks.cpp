/*
 * Keeps the ticks as two settings keys with matching value names: tick 0 has its path as value "0"
 * under one and its place as "0" under the other.
 */
#include "clScanAreaTicks.h"

#include "plSettingsStore.h"

namespace {

const QString TicksKey = QStringLiteral("ScanArea/Ticked");
const QString PlacesKey = QStringLiteral("ScanArea/Places");

} // namespace

QList<TTickedPlace> LoadScanAreaTicks(const SettingsStore &Store)
{
    QList<TTickedPlace> Ticks;
    for (const QString &Name : Store.ValueNames(TicksKey)) {
        const QString Path = Store.ReadString(TicksKey, Name).value_or(QString());
        const QString Place = Store.ReadString(PlacesKey, Name).value_or(QString());
        // A value missing on either side reads as empty and fails here, so half a pair is dropped.
        if (Path.startsWith(QLatin1Char('/')) && Place.startsWith(QLatin1Char('/')))
            Ticks << TTickedPlace{Place, Path};
    }
    return Ticks;
}

bool StoreScanAreaTicks(SettingsStore &Store, const QList<TTickedPlace> &Ticks)
{
    // Without this, storing two ticks over five would leave values 2 to 4 behind.
    Store.DeleteKey(TicksKey);
    Store.DeleteKey(PlacesKey);
    for (qsizetype I = 0; I < Ticks.size(); ++I) {
        Store.WriteString(TicksKey, QString::number(I), Ticks[I].Path);
        Store.WriteString(PlacesKey, QString::number(I), Ticks[I].Place);
    }
    return Store.Sync();
}

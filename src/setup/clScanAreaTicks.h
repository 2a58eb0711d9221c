#pragma once

// The ticks of the scan-area tree kept in the settings between runs: each ticked item with
// the place (home, documents, drive or share) it lies in.

#include "clScanAreaModel.h"

#include <QList>

class SettingsStore;

// The ticks stored by the last run; none when there are none or they cannot be read.
QList<TTickedPlace> LoadScanAreaTicks(const SettingsStore &Store);
// Replaces the stored ticks with Ticks; false when the settings could not be written.
bool StoreScanAreaTicks(SettingsStore &Store, const QList<TTickedPlace> &Ticks);

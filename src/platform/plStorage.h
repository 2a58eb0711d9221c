#pragma once

#include <cstdint>

// What kind of disk holds a file system, as far as the system tells.
enum class TDiskKind {
    Unknown,  // no block device behind it (memory, network, union file systems) or not found
    Solid,    // flash: serves many reads at once
    Rotating, // a spinning disk: every read in flight away from the last one costs a seek
    Virtual,  // a virtual machine's disk: says "rotating" whatever the host keeps it on
};

// The kind of the disk behind a device number (st_dev).
TDiskKind DiskOf(uint64_t Device);

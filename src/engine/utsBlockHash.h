#pragma once

#include <cstddef>
#include <cstdint>

// A fast 64-bit hash of a block, used only to bucket blocks before an exact comparison.
uint64_t HashBlock(const void *Data, size_t Length);

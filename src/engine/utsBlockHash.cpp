/*
 * Mixes a block into 64 bits: 32-byte strides over four lanes, then 8-byte words, then single
 * bytes, then a final scramble. Equal blocks give equal hashes, but different blocks may collide.
 */
#include "utsBlockHash.h"

#include <cstring>

namespace {

constexpr uint64_t P1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t P2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t P3 = 0x165667B19E3779F9ull;

inline uint64_t Rotl(uint64_t X, int R) { return (X << R) | (X >> (64 - R)); }

inline uint64_t Load64(const unsigned char *P)
{
    // Copying through memcpy permits any alignment; the value follows the machine's byte order.
    uint64_t V;
    std::memcpy(&V, P, 8);
    return V;
}

inline uint64_t Round(uint64_t Acc, uint64_t Input) { return Rotl(Acc + Input * P2, 31) * P1; }

} // namespace

uint64_t HashBlock(const void *Data, size_t Length)
{
    const auto *P = static_cast<const unsigned char *>(Data);
    const unsigned char *End = P + Length;
    // Four independent lanes keep the multipliers busy.
    uint64_t A = P1 + P2, B = P2, C = 0, D = 0 - P1;
    while (End - P >= 32) {
        A = Round(A, Load64(P));
        B = Round(B, Load64(P + 8));
        C = Round(C, Load64(P + 16));
        D = Round(D, Load64(P + 24));
        P += 32;
    }
    // The lanes are folded even when no full stride ran. A block of 45 bytes takes one stride, one
    // word and five single bytes.
    uint64_t H = Rotl(A, 1) + Rotl(B, 7) + Rotl(C, 12) + Rotl(D, 18) + uint64_t(Length);
    while (End - P >= 8) {
        H = Rotl(H ^ Round(0, Load64(P)), 27) * P1 + P3;
        P += 8;
    }
    while (P < End) {
        H = Rotl(H ^ (*P * P3), 11) * P1;
        ++P;
    }
    H ^= H >> 33;
    H *= P2;
    H ^= H >> 29;
    H *= P3;
    H ^= H >> 32;
    return H;
}

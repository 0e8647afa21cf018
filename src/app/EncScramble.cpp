/*
 * Stores encryption numbers through an affine map modulo kCount, shifted by kStoredBase, and
 * undoes it with kAInv, the compile-time inverse of kA; the static_asserts reject constants that
 * would break invertibility or the positive 32-bit range.
 */
#include "app/EncScramble.h"

namespace {

// x -> (a*x + b) mod N over the N numbers of the range; a is prime to N, aInv its inverse mod N.
constexpr std::uint64_t kCount = kEncNumberMax - kEncNumberMin + 1;  // 99999000 = 2^3 3^2 5^3 41 271
constexpr std::uint64_t kA = 48271;
constexpr std::uint64_t kB = 37204519;
constexpr std::uint64_t kStoredBase = 100000000;

// Extended Euclid: on exit t*a ≡ gcd mod m, an inverse only when the gcd is 1, as the
// static_assert below checks.
constexpr std::uint64_t InverseMod(std::uint64_t a, std::uint64_t m)
{
    std::int64_t t = 0, newT = 1;
    std::int64_t r = std::int64_t(m), newR = std::int64_t(a);
    while (newR != 0) {
        const std::int64_t q = r / newR;
        const std::int64_t tt = t - q * newT;
        t = newT;
        newT = tt;
        const std::int64_t rr = r - q * newR;
        r = newR;
        newR = rr;
    }
    return std::uint64_t(t < 0 ? t + std::int64_t(m) : t);
}

constexpr std::uint64_t kAInv = InverseMod(kA, kCount);
static_assert((kA * kAInv) % kCount == 1, "the scramble must be invertible");
static_assert(kStoredBase + kCount - 1 <= 0x7fffffff, "stored values must be positive 32-bit numbers");

}  // namespace

std::int32_t ScrambleEncNumber(std::uint32_t number)
{
    if (number < kEncNumberMin || number > kEncNumberMax)
        return 0;
    const std::uint64_t x = number - kEncNumberMin;
    // Example: 1000 gives x 0 and stored 100000000 + 37204519 = 137204519; kA*x stays under 2^43,
    // so the 64-bit arithmetic never overflows.
    return std::int32_t(kStoredBase + (kA * x + kB) % kCount);
}

std::uint32_t UnscrambleEncNumber(std::int32_t stored)
{
    if (stored < std::int64_t(kStoredBase) || std::uint64_t(stored) >= kStoredBase + kCount)
        return 0;
    const std::uint64_t y = std::uint64_t(stored) - kStoredBase;
    // Adding kCount before subtracting kB keeps the unsigned value from wrapping; 137204519 gives
    // y - kB = 0, so 1000 again.
    const std::uint64_t x = (kAInv * ((y + kCount - kB % kCount) % kCount)) % kCount;
    return std::uint32_t(x + kEncNumberMin);
}

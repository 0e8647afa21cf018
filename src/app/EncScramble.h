#pragma once
// The encryption number of a settings file (1000 to 99999999) is stored scrambled as RECORD/ENC_USERPWD.
// The scramble is an invertible map of the numbers onto 100000000..199998999; 0 means no number.

#include <cstdint>

constexpr std::uint32_t kEncNumberMin = 1000;
constexpr std::uint32_t kEncNumberMax = 99999999;

// The stored value of an encryption number (0 for 0 or a number outside the range).
std::int32_t ScrambleEncNumber(std::uint32_t number);

// The encryption number of a stored value; 0 when the value carries none (0, or outside the stored range).
std::uint32_t UnscrambleEncNumber(std::int32_t stored);

// Whether a stored value protects its file.
inline bool IsProtectedEncValue(std::int32_t stored) { return UnscrambleEncNumber(stored) != 0; }

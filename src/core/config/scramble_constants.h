#pragma once
// The scrambler constants of the configuration file. The program's reader and the set-up tool's
// writer both take them from here: files written with other values cannot be read.

namespace izpit::scramble {

// Record texts (records 54 and 58).
inline constexpr int kLengthOffset = 65;
inline constexpr int kPositionFactor = 3;
inline constexpr int kPositionOffset = 7;
inline constexpr int kWrapAmount = 256;

// Grade entries (records 71..83).
inline constexpr unsigned char kGradeKey = 0x5A;
inline constexpr unsigned char kGradeFiller = '*';

inline constexpr int kTextFieldSize = 36;

// Every length 0..36 gives a printable ASCII length character.
static_assert(kLengthOffset >= 0x21 && kLengthOffset + kTextFieldSize <= 0x7E);
// The largest position term stays below one wrap, so one wrap brings every code back into a byte.
static_assert(kPositionOffset >= 0 && kPositionOffset <= 0xFF && kPositionFactor > 0);
static_assert(kPositionFactor * kTextFieldSize + kPositionOffset < kWrapAmount &&
              kWrapAmount == 256);
static_assert(kGradeFiller != ' ');

} // namespace izpit::scramble

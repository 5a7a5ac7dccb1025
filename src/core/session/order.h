#pragma once
// The order of questions and options of a run: an affine permutation of the positions and one
// option order for every question.

#include "session/run_state.h"

#include <QString>
#include <array>
#include <functional>

namespace izpit {

inline constexpr std::array<std::uint8_t, 12> Order_Primes = {1,  2,  3,  5,  7,  11,
                                                              13, 17, 19, 23, 29, 31};

// A source of uniform single-precision values, 0 <= r < 1.
using RandomSource = std::function<float()>;

// Whole part of r * k + 1: 1 .. k.
int Draw(const RandomSource& random, int k);

// Fixes Option_Order, Option_Pool, Order_Offset and Order_Step from the settings (0, 1 and 30)
// and the random source, consumed in the order: warm-up, option order, offset, step.
void Generate_Order(RunState& st, const RandomSource& random);
void Generate_Option_Order(RunState& st, const RandomSource& random);
QString Take_Digit(RunState& st, const QString& d);

// The stored number of the question at running position p.
int Question_At(const RunState& st, int p);
// The question the run shows at position p: in stored order unless shuffled or rotated.
int questionAtPosition(const RunState& st, int p);

// The offset a fixed rotation starting at question `start` needs; a start beyond the byte of
// Order_Offset is taken modulo the question count, which starts the rotation at the same question.
std::uint8_t rotationOffset(int start, int questionCount);

} // namespace izpit

#pragma once
// The order of questions and options of a run: an affine permutation of the positions and one
// option order for every question.

#include "session/run_settings.h"

#include <QString>
#include <array>
#include <functional>

namespace izpit {

struct QuestionOrder {
    QString Option_Order; // display row i shows content option Option_Order[i-1]
    QString Option_Pool;
    std::uint8_t Order_Offset = 0;
    std::uint8_t Order_Step = 1;
};

inline constexpr std::array<std::uint8_t, 12> Order_Primes = {1,  2,  3,  5,  7,  11,
                                                              13, 17, 19, 23, 29, 31};

// A source of uniform single-precision values, 0 <= r < 1.
using RandomSource = std::function<float()>;

// Whole part of r * k + 1: 1 .. k.
int draw(const RandomSource& random, int k);

// Fixes Option_Order, Option_Pool, Order_Offset and Order_Step from the settings (0, 1 and 30)
// and the random source, consumed in the order: warm-up, option order, offset, step.
void Generate_Order(QuestionOrder& order, const RunSettings& settings, const RandomSource& random);
void Generate_Option_Order(QuestionOrder& order, const RunSettings& settings,
                           const RandomSource& random);
QString Take_Digit(QuestionOrder& order, int optionCount, const QString& d);

// The stored number of the question at running position p.
int Question_At(const QuestionOrder& order, const RunSettings& settings, int p);
// The question the run shows at position p: in stored order unless shuffled or rotated.
int questionAtPosition(const QuestionOrder& order, const RunSettings& settings, int p);

// The offset a fixed rotation starting at question `start` needs; a start beyond the byte of
// Order_Offset is taken modulo the question count, which starts the rotation at the same question.
std::uint8_t rotationOffset(int start, int questionCount);

} // namespace izpit

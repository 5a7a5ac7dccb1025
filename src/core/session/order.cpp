/*
 * Fixes which question stands at each position and in which order the options are shown.
 * Generate_Order fills the order record from the settings and the random source; Question_At then
 * computes a position from the stored offset and step, so no list of questions is kept. Changing
 * the number or sequence of draws changes the order that the same random values give.
 */
#include "session/order.h"

#include <cmath>

namespace izpit {

int draw(const RandomSource& random, int k) {
    const float r = random();
    const int v = static_cast<int>(std::floor(static_cast<double>(r) * k + 1));
    return std::clamp(v, 1, k); // a source that breaks 0 <= r < 1 must not leave the range
}

QString Take_Digit(QuestionOrder& order, int optionCount, const QString& d) {
    QString result = QStringLiteral("0");
    for (int i = 0; i < optionCount && i < order.Option_Pool.size(); ++i) {
        if (order.Option_Pool.mid(i, 1) == d) {
            result = d;
            // The digit's place becomes 0, so asking for the same digit again returns 0.
            order.Option_Pool[i] = u'0';
        }
    }
    return result;
}

void Generate_Option_Order(QuestionOrder& order, const RunSettings& settings,
                           const RandomSource& random) {
    const int count = settings.Option_Count;
    order.Option_Pool = QStringLiteral("123456789").left(count);
    if (!settings.on(cfg::ShuffleOptions)) {
        order.Option_Order = order.Option_Pool;
        return;
    }
    order.Option_Order.clear();
    int taken = 0;
    while (taken < count) {
        // The remainder is 0 to count; 0 and digits already taken are refused and drawn again.
        // With 4 options a draw of 58 gives 3.
        const int r = draw(random, 100) % (count + 1);
        const QString t = Take_Digit(order, count, QString::number(r));
        if (t != u"0") {
            order.Option_Order += t;
            ++taken;
        }
    }
}

std::uint8_t rotationOffset(int start, int questionCount) {
    const int offset = start - 1;
    if (offset <= 255) return static_cast<std::uint8_t>(offset);
    return static_cast<std::uint8_t>(offset % questionCount);
}

void Generate_Order(QuestionOrder& order, const RunSettings& settings, const RandomSource& random) {
    const int warmUp = draw(random, 10);
    for (int i = 0; i < warmUp; ++i)
        draw(random, 10);
    Generate_Option_Order(order, settings, random);
    const int count = settings.Question_Count;
    if (settings.on(cfg::ShuffleQuestions)) {
        order.Order_Offset = Order_Primes[draw(random, 10) % 12];
        int step = count;
        // A prime that does not divide count shares no factor with it, so the positions 1 to count
        // reach every question once. For 10 questions 2 and 5 are refused and 3 is kept.
        while (count % step == 0)
            step = Order_Primes[draw(random, 10) % 12];
        order.Order_Step = static_cast<std::uint8_t>(step);
    } else {
        order.Order_Offset = 0;
        order.Order_Step = 1;
    }
    const int start = settings.Cfg_Values[cfg::StartQuestion];
    // A fixed start replaces the question shuffle but leaves the option order as drawn.
    if (start >= 2) {
        order.Order_Offset = rotationOffset(start, count);
        order.Order_Step = 1;
    }
}

int Question_At(const QuestionOrder& order, const RunSettings& settings, int p) {
    const int count = settings.Question_Count;
    if (count == 0) return 0;
    // Remainder 0 stands for the last question. With 10 questions, step 3 and offset 2, position 1
    // gives 5 and position 6 gives 10.
    const int q = (order.Order_Step * p + order.Order_Offset) % count;
    return q == 0 ? count : q;
}

int questionAtPosition(const QuestionOrder& order, const RunSettings& settings, int p) {
    return settings.Cfg_Values[cfg::StartQuestion] >= 2 || settings.on(cfg::ShuffleQuestions)
               ? Question_At(order, settings, p)
               : p;
}

} // namespace izpit

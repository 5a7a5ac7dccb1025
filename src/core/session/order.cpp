/*
 * Fixes the order of a run once and answers lookups from it. Generate_Order leaves an offset and a
 * step in RunState, and Question_At computes the question for a position from them, so no list is
 * stored. The sequence of draws matters: changing it gives another order from the same random
 * source.
 */
#include "session/order.h"

#include <cmath>

namespace izpit {

int Draw(const RandomSource& random, int k) {
    const float r = random();
    const int v = static_cast<int>(std::floor(static_cast<double>(r) * k + 1));
    return std::clamp(v, 1, k); // a source that breaks 0 <= r < 1 must not leave the range
}

// A taken digit becomes 0 in the pool, so a second request for it returns "0", which the caller
// counts as a miss.
QString Take_Digit(RunState& st, const QString& d) {
    QString result = QStringLiteral("0");
    for (int i = 0; i < st.Option_Count && i < st.Option_Pool.size(); ++i) {
        if (st.Option_Pool.mid(i, 1) == d) {
            result = d;
            st.Option_Pool[i] = u'0';
        }
    }
    return result;
}

void Generate_Option_Order(RunState& st, const RandomSource& random) {
    st.Option_Pool = QStringLiteral("123456789").left(st.Option_Count);
    if (st.Cfg_Values[cfg::ShuffleOptions] == 0) {
        st.Option_Order = st.Option_Pool;
        return;
    }
    st.Option_Order.clear();
    int taken = 0;
    while (taken < st.Option_Count) {
        // With 4 options, a draw of 37 gives 37 % 5 = 2; remainder 0 or a used digit draws again.
        const int r = Draw(random, 100) % (st.Option_Count + 1);
        const QString t = Take_Digit(st, QString::number(r));
        if (t != u"0") {
            st.Option_Order += t;
            ++taken;
        }
    }
}

std::uint8_t rotationOffset(int start, int questionCount) {
    const int offset = start - 1;
    if (offset <= 255) return static_cast<std::uint8_t>(offset);
    return static_cast<std::uint8_t>(offset % questionCount);
}

void Generate_Order(RunState& st, const RandomSource& random) {
    const int warmUp = Draw(random, 10);
    for (int i = 0; i < warmUp; ++i)
        Draw(random, 10);
    Generate_Option_Order(st, random);
    if (st.Cfg_Values[cfg::ShuffleQuestions] != 0) {
        st.Order_Offset = Order_Primes[Draw(random, 10) % 12];
        // Starting at the count itself forces a first draw. The accepted prime does not divide the
        // count, so every question comes up once: for 10 questions, 2 and 5 are refused and 3 is
        // kept.
        int step = st.Question_Count;
        while (st.Question_Count % step == 0)
            step = Order_Primes[Draw(random, 10) % 12];
        st.Order_Step = static_cast<std::uint8_t>(step);
    } else {
        st.Order_Offset = 0;
        st.Order_Step = 1;
    }
    if (st.Cfg_Values[cfg::StartQuestion] >= 2) {
        st.Order_Offset = rotationOffset(st.Cfg_Values[cfg::StartQuestion], st.Question_Count);
        st.Order_Step = 1;
    }
}

int Question_At(const RunState& st, int p) {
    if (st.Question_Count == 0) return 0;
    // With 10 questions, step 3 and offset 7, position 1 gives remainder 0, meaning question 10,
    // and position 2 gives 3.
    const int q = (st.Order_Step * p + st.Order_Offset) % st.Question_Count;
    return q == 0 ? st.Question_Count : q;
}

int questionAtPosition(const RunState& st, int p) {
    return st.Cfg_Values[cfg::StartQuestion] >= 2 || st.Cfg_Values[cfg::ShuffleQuestions] != 0
               ? Question_At(st, p)
               : p;
}

} // namespace izpit

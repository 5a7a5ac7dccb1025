/*
 * Turns the recorded answers into a weighted percentage and looks up the grade name for it,
 * reading the run state without changing it.
 */
#include "session/scoring.h"

#include "lang/basic.h"
#include "session/marks.h"
#include "session/order.h"

#include <cmath>

namespace izpit {

Score scorePositions(const RunState& st, const ContentStore& content, int p) {
    Score s;
    if (p <= 0) return s;
    // Mandatory questions not yet reached still add their weight to the total, so they lower the
    // percentage until answered.
    const int n = p < st.Mandatory_Count ? st.Mandatory_Count : p;
    for (int k = 1; k <= n; ++k) {
        const int q = Question_At(st, k);
        if (q < 0 || q > kMaxQuestions) continue;
        const double w = numericValue(content.question(q).weight);
        s.total += w;
        if (!st.Answer_Given[q].isUnanswered() && st.Answer_Given[q] == st.Answer_Key[q]) {
            // The penalty term is computed in single precision.
            const float factor = 1.0f - static_cast<float>(st.Hints_Used[q]) * 0.01f *
                                            static_cast<float>(st.Cfg_Values[cfg::HintPenalty]);
            s.score += w * factor;
        }
    }
    if (s.total > 0) {
        // A right answer of weight 4 with one hint at penalty 25 earns 3; with a wrong one of
        // weight 3 this is 300 / 7, floored to 42.
        const double v = std::floor(s.score * 100.0 / s.total);
        s.percent = static_cast<int>(std::clamp(v, -32768.0, 32767.0));
    }
    return s;
}

QString gradeFor(const RunState& st, int percent) {
    const int count = std::min<int>(st.Grade_Count, kGradeSlots - 1);
    QString name = st.Grade_Names[count];
    // Going down, the lowest limit above the percentage has the last word: with limits 40 and 60,
    // 50 gets name 1 and 30 gets name 0.
    for (int k = count; k >= 1; --k)
        if (percent < st.Grade_Limits[k]) name = st.Grade_Names[k - 1];
    return name;
}

} // namespace izpit

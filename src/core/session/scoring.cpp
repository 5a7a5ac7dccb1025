/*
 * Sets the weights earned by right answers against all the weights counted, and turns a percentage
 * into a grade name.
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
    const RunSettings& settings = st.settings;
    // Mandatory positions not yet reached still add their weight to the total.
    const int n = p < settings.Mandatory_Count ? settings.Mandatory_Count : p;
    for (int k = 1; k <= n; ++k) {
        const int q = Question_At(st.order, settings, k);
        if (q < 0 || q > kMaxQuestions) continue;
        const double w = numericValue(content.question(q).weight);
        s.total += w;
        if (st.answers.right(q)) {
            // The penalty term is computed in single precision.
            const float factor =
                1.0f - static_cast<float>(st.help.Hints_Used[q]) * 0.01f *
                           static_cast<float>(settings.Cfg_Values[cfg::HintPenalty]);
            // Two hints at a penalty of 25 give a factor of 0.5, so half the weight is earned.
            s.score += w * factor;
        }
    }
    if (s.total > 0) {
        const double v = std::floor(s.score * 100.0 / s.total);
        s.percent = static_cast<int>(std::clamp(v, -32768.0, 32767.0));
    }
    return s;
}

QString gradeFor(const RunSettings& settings, int percent) {
    const int count = std::min<int>(settings.Grade_Count, kGradeSlots - 1);
    QString name = settings.Grade_Names[count];
    // Goes through all the limits from the top, so the lowest one missed decides. With limits 50,
    // 70 and 90, a percentage of 65 misses 90 and 70 and gets Grade_Names[1].
    for (int k = count; k >= 1; --k)
        if (percent < settings.Grade_Limits[k]) name = settings.Grade_Names[k - 1];
    return name;
}

} // namespace izpit

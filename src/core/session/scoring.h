#pragma once
// Scoring of the positions reached and the grade of a percentage.

#include "content/store.h"
#include "session/run_state.h"

#include <QString>
#include <optional>

namespace izpit {

struct Score {
    double total = 0; // sum of the weights counted
    double score = 0; // weights earned, less the hint penalties
    // Whole percentage, rounded down; nothing when the counted weights sum to 0 or less.
    std::optional<int> percent;
};

// The score over positions 1 .. max(p, Mandatory_Count).
Score scorePositions(const RunState& st, const ContentStore& content, int p);

// The grade name of a percentage: the highest grade whose limit the percentage reaches.
QString gradeFor(const RunSettings& settings, int percent);

} // namespace izpit

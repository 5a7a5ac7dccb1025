#pragma once
// How many questions and options a test has. Two question limits, on purpose: the content
// store has 40 question slots, so a test source holds at most 40 questions; the count read
// from the identity row is clamped to 5..70, and the run's per-question records have room
// for 70, so a count above the slots never indexes past a record.

namespace izpit {

inline constexpr int kQuestionSlots = 40; // content store: question numbers 1..40
inline constexpr int kMinQuestions = 5;   // Question_Count clamp
inline constexpr int kMaxQuestions = 70;  // Question_Count clamp, per-question records 0..70
inline constexpr int kMinOptions = 2;     // Option_Count clamp
inline constexpr int kMaxOptions = 6;

static_assert(kQuestionSlots <= kMaxQuestions);

} // namespace izpit

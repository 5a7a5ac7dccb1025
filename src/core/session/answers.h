#pragma once
// The per-question records of a run, indexed by the stored question number (0 belongs to no
// question): the marks given and the key, and the help each question took.

#include "content/limits.h"
#include "session/marks.h"

#include <QString>
#include <array>
#include <cstdint>

namespace izpit {

struct AnswerSheet {
    std::array<Marks, kMaxQuestions + 1> Answer_Given;
    std::array<Marks, kMaxQuestions + 1> Answer_Key;
    std::array<std::uint8_t, kMaxQuestions + 1> Attempts{};
    // The question on screen: 1 needs a written argument, 2 option buttons (1) or check boxes.
    std::array<std::uint8_t, 3> Question_Flags{};

    // Question q is answered, and answered right.
    bool right(int q) const {
        return !Answer_Given[q].isUnanswered() && Answer_Given[q] == Answer_Key[q];
    }
};

struct HelpRecord {
    std::array<std::uint8_t, kMaxQuestions + 1> Hints_Used{};
    std::array<QString, kMaxQuestions + 1> Help_Usage;
};

} // namespace izpit

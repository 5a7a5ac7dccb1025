#include "session/marks.h"
#include "session/scoring.h"

#include <gtest/gtest.h>

using namespace izpit;

namespace {

// Questions 1..n in content order, all with the given weights, answered as told:
// 'r' right, 'w' wrong, '-' unanswered, 'h' right with the hint.
struct Answered {
    RunState st;
    ContentStore content;
    Answered(const QString& answers, const QStringList& weights, int mandatory, int penalty = 0) {
        st.settings.Question_Count = static_cast<std::uint8_t>(weights.size());
        st.settings.Option_Count = 4;
        st.order.Order_Step = 1;
        st.settings.Mandatory_Count = static_cast<std::uint8_t>(mandatory);
        st.settings.Cfg_Values[cfg::HintPenalty] = static_cast<std::int16_t>(penalty);
        content.setRows(ListName::Otgowori, 1, QStringList{QStringLiteral("Тежест")} + weights);
        for (int q = 1; q <= weights.size(); ++q) {
            st.answers.Answer_Key[q] = Marks::only(2);
            const QChar a = q <= answers.size() ? answers[q - 1] : u'-';
            st.answers.Answer_Given[q] = a == u'w'   ? Marks::only(1)
                                         : a == u'-' ? Marks::unanswered()
                                                     : Marks::only(2);
            st.help.Hints_Used[q] = a == u'h';
        }
    }
    Score at(int p) const { return scorePositions(st, content, p); }
};

QStringList ones(int n) {
    return QStringList(n, QStringLiteral("1"));
}

} // namespace

TEST(Scoring, PercentageOverPositionsOrTheMandatoryCount) {
    // Position 3 of mandatory 5: right, wrong, right -> 2 of 5.
    EXPECT_EQ(Answered(QStringLiteral("rwr"), ones(6), 5).at(3).percent, std::optional<int>(40));
    // Position 6, five of six right: 83.33 rounded down.
    EXPECT_EQ(Answered(QStringLiteral("rrrrrw"), ones(6), 5).at(6).percent, std::optional<int>(83));
    // Unanswered counts its weight only; a partly right answer counts as wrong.
    EXPECT_EQ(Answered(QStringLiteral("r-r"), ones(5), 5).at(3).percent, std::optional<int>(40));
    EXPECT_EQ(Answered(QStringLiteral("rrr"), ones(5), 5).at(0).percent, std::nullopt);
}

TEST(Scoring, WeightsAndTheHintPenalty) {
    // Weight 2, right with the hint, penalty 50 %: 1.0 of 2 + 1 of 1 ... over 5 weights of the
    // mandatory count.
    const Answered half(
        QStringLiteral("hr"),
        {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}, 2,
        50);
    EXPECT_DOUBLE_EQ(half.at(2).score, 2.0);
    EXPECT_DOUBLE_EQ(half.at(2).total, 3.0);
    EXPECT_EQ(half.at(2).percent, std::optional<int>(66));
    const Answered free(QStringLiteral("hr"), {QStringLiteral("2"), QStringLiteral("1")}, 2, 0);
    EXPECT_EQ(free.at(2).percent, std::optional<int>(100));
    // The penalty is worked out in single precision: 1 - 0.01 * 30 is 0.7 as a float.
    const Answered single(QStringLiteral("h"), {QStringLiteral("1"), QStringLiteral("0")}, 1, 30);
    EXPECT_DOUBLE_EQ(single.at(1).score, static_cast<double>(1.0f - 0.01f * 30.0f));
}

TEST(Scoring, NoWeightGivesNoPercentage) {
    const Answered zero(QStringLiteral("rr"), {QStringLiteral("0"), QStringLiteral("0")}, 2);
    EXPECT_EQ(zero.at(2).percent, std::nullopt);
}

TEST(Grades, HighestGradeWhoseLimitIsReached) {
    RunState st;
    st.settings.Grade_Names[0] = QStringLiteral("Слаб (2.00)");
    EXPECT_EQ(gradeFor(st.settings, 100), QStringLiteral("Слаб (2.00)")); // no grades loaded
    const int limits[] = {50, 63, 75, 88};
    const char16_t* names[] = {u"Среден (3.00)", u"Добър (4.00)", u"Много добър (5.00)",
                               u"Отличен (6.00)"};
    for (int g = 1; g <= 4; ++g) {
        st.settings.Grade_Limits[g] = static_cast<std::uint8_t>(limits[g - 1]);
        st.settings.Grade_Names[g] = QString::fromUtf16(names[g - 1]);
    }
    st.settings.Grade_Count = 4;
    const struct {
        int percent;
        const char16_t* grade;
    } cases[] = {{0, u"Слаб (2.00)"},         {49, u"Слаб (2.00)"},    {50, u"Среден (3.00)"},
                 {62, u"Среден (3.00)"},      {63, u"Добър (4.00)"},   {70, u"Добър (4.00)"},
                 {87, u"Много добър (5.00)"}, {88, u"Отличен (6.00)"}, {100, u"Отличен (6.00)"}};
    for (const auto& c : cases)
        EXPECT_EQ(gradeFor(st.settings, c.percent), QString::fromUtf16(c.grade)) << c.percent;
}

/*
 * Turns a made-up run into the bytes of a result file. Both file builders go through endState,
 * which fills a RunState from the content, the settings and the run; the result writer makes lines
 * of it and encodeResultLines makes bytes. Questions count from 1 in the content and in most of
 * the state, but from 0 in the run's answers and in Question_Seconds.
 */
#include "sample_runs.h"

#include "lang/basic.h"
#include "platform/platform.h"
#include "results/result_file.h"
#include "session/marks.h"

namespace izpit::tally::sample {

namespace {

int count(const ContentStore& content, int row) {
    return static_cast<int>(numericValue(content.row(ListName::List_awtori, 0, row)));
}

// The run state at the end of the run, with options shown in content order.
RunState endState(const ContentStore& content, const ConfigSettings& settings, const Run& run) {
    RunState st;
    st.settings.Test_Code = content.row(ListName::List_awtori, 0, CodeRow).toUpper();
    st.settings.Question_Count = static_cast<std::uint8_t>(count(content, QuestionsRow));
    st.settings.Option_Count = static_cast<std::uint8_t>(count(content, OptionsRow));
    st.Drive_Type = DriveType::Fixed;
    // A copy, so the caller's settings keep their own code, kind and number.
    ConfigSettings s = settings;
    s.code = st.settings.Test_Code;
    s.values[cfg::ResultKind] = run.kind;
    s.values[cfg::ResultNumber] = run.resultNumber;
    // The settings go through the configuration format and back, so the state holds what
    // readConfig makes of them. The result of writeConfig is dereferenced at once: callers must
    // pass settings it accepts.
    const ConfigData data = readConfig(*writeConfig(s), st.settings.Test_Code);
    st.settings.Cfg_Values = data.values;
    st.settings.Grade_Limits = data.gradeLimits;
    st.settings.Grade_Names = data.gradeNames;
    st.settings.Grade_Count = data.gradeCount;
    // Set after the copies above, which would overwrite entry 0.
    st.settings.Grade_Names[0] = QStringLiteral("Слаб (2.00)"); // the built-in lowest grade
    st.settings.Grade_Limits[0] = 0;
    st.settings.Mandatory_Count = Set_Mandatory_Count(st.settings.Cfg_Values[cfg::MandatoryCount],
                                                      st.settings.Question_Count);
    // Four options give "1234"; the literal allows for six at most.
    st.order.Option_Order = QStringLiteral("123456").left(st.settings.Option_Count);
    st.order.Order_Step = 1;
    st.order.Order_Offset = 0;
    st.Nav[nav::Position] = st.Nav[nav::Highest] = st.Nav[nav::OnScreen] =
        st.settings.Question_Count;
    // Every slot gets a value first, so unanswered questions and those past Question_Count hold
    // the defaults.
    for (int q = 0; q <= kMaxQuestions; ++q) {
        st.answers.Answer_Given[q] = st.answers.Answer_Key[q] = Marks::unanswered();
        st.help.Help_Usage[q] = QStringLiteral("00000");
    }
    for (int k = 1; k <= st.settings.Question_Count; ++k) {
        // value() returns a default Answer past the end of the list, so a short list needs no
        // padding by the caller.
        const Answer a = run.answers.value(k - 1);
        // Marks are six wide: "0100" becomes "010000".
        st.answers.Answer_Key[k] =
            Marks(fixedLength(rightMarks(content, k), 6).replace(u' ', u'0'));
        if (!a.marks.isEmpty())
            st.answers.Answer_Given[k] = Marks(fixedLength(a.marks, 6).replace(u' ', u'0'));
        st.clocks.Question_Seconds[k - 1] = static_cast<std::int16_t>(a.seconds);
        st.answers.Attempts[k] = a.marks.isEmpty() ? 0 : 1;
        st.help.Hints_Used[k] = a.hint ? 1 : 0;
        // Places 0, 2 and 4 stand for hint, help and explanation, and 2 means used: hint and
        // explanation together give "20102".
        QString help = QStringLiteral("10101");
        if (a.hint) help[0] = u'2';
        if (a.help) help[2] = u'2';
        if (a.explanation) help[4] = u'2';
        st.help.Help_Usage[k] = help;
    }
    return st;
}

Candidate candidateOf(const Run& run) {
    return {run.name, run.number, run.className};
}

} // namespace

QString rightMarks(const ContentStore& content, int k) {
    return content.question(k).mask.left(count(content, OptionsRow));
}

QString fileName(const ContentStore& content, const Run& run) {
    // The root folder is only there to satisfy resultPathFor; mid(1) drops its slash and leaves
    // the bare name.
    return resultPathFor(QStringLiteral("/"),
                         content.row(ListName::List_awtori, 0, CodeRow).toUpper(), run.resultNumber,
                         run.kind)
        .mid(1);
}

QByteArray finishedFile(const ContentStore& content, const ConfigSettings& settings,
                        const Run& run) {
    // The typed arguments go into a copy, before the writer reads it; the caller's content stays
    // as it was.
    ContentStore store = content;
    for (int k = 1; k <= run.answers.size(); ++k)
        if (!run.answers[k - 1].argument.isEmpty())
            store.setJustification(k, run.answers[k - 1].argument);
    const auto results = Write_Results(endState(store, settings, run), store, candidateOf(run));
    // An empty array tells the caller that the writer gave no result.
    return results ? encodeResultLines(results->lines) : QByteArray();
}

QByteArray startedFile(const ContentStore& content, const ConfigSettings& settings, const Run& run,
                       const QDateTime& when) {
    const auto header = Write_Result_Header(endState(content, settings, run), when);
    return header ? encodeResultLines({*header}) : QByteArray();
}

} // namespace izpit::tally::sample

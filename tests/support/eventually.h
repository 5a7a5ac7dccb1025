#pragma once
// Waits, processing events, until condition holds: true then, false after the time. QTRY_*
// report to QTest's own runner, so under GoogleTest a wait that runs out would pass silently;
// this one is checked with EXPECT_TRUE or ASSERT_TRUE.

#include <QTest>

namespace izpit::testing {

template <class Condition> bool eventually(Condition condition, int milliseconds = 5000) {
    return QTest::qWaitFor(condition, milliseconds);
}

} // namespace izpit::testing

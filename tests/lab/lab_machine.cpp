// One student machine of a lab as a program of its own, for the test across systems: the
// recorded evaluating whole run through the real sender to the receiver its lab file names, done
// once the receiver has acknowledged all of it (the run's outbox file is gone). It prints the
// run's id. The clock is fixed and the random source seeded, so the result file is the recorded
// one, byte for byte, on either system.
//   lab_machine LABFILE
#include "lab/evaluating_run.h"
#include "labsend/attach.h"
#include "labsend/outbox.h"
#include "labsend/sender.h"
#include "support/eventually.h"
#include "support/run_harness.h"
#include "support/whole_runs.h"

#include <QCoreApplication>
#include <cstdio>

using namespace izpit;
using namespace izpit::testing;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The lab file: the one argument that is not GoogleTest's.
QString labFileArgument() {
    QStringList rest;
    for (const QString& a : QCoreApplication::arguments().mid(1))
        if (!a.startsWith(QStringLiteral("--gtest"))) rest << a;
    return rest.size() == 1 ? rest.first() : QString();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The receiver of a slow machine may take its time; a lost run never ends the wait by itself.
constexpr int kDeliveryMs = 120'000;

} // namespace

TEST(LabMachine, DeliversTheRecordedRun) {
    const QString labFile = labFileArgument();
    ASSERT_FALSE(labFile.isEmpty()) << "usage: lab_machine LABFILE";
    const QByteArray lab = readAll(labFile);
    ASSERT_FALSE(lab.isEmpty()) << labFile.toStdString();

    RunHarness h;
    evaluatingRunSettings(h.settings); // questions 2, 3, 4, 5, 6, 1
    QFile copy(h.platform.testFile(QString::fromUtf16(lab::kLabFileName)));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(lab) == lab.size());
    copy.close();
    ASSERT_TRUE(h.load());
    RunController& run = *h.run;
    std::unique_ptr<lab::LabSession> session = lab::attachLab(run, h.platform);
    ASSERT_TRUE(session) << "the lab file did not start the sender";
    auto* sender = dynamic_cast<lab::LabSender*>(session.get());
    ASSERT_NE(sender, nullptr);

    ASSERT_TRUE(run.Start_Test({s("Мария Петрова"), QStringLiteral(" 3"), s("11в")}));
    // From the first event kept to the last one acknowledged the run has its outbox file.
    const QString outbox = h.platform.testDir() + u'/' + QString::fromUtf16(lab::kOutboxFolder) +
                           u'/' + sender->runId() + QString::fromUtf16(lab::kOutboxSuffix);
    ASSERT_TRUE(eventually([&] { return QFile::exists(outbox); }, 10'000)) << outbox.toStdString();

    playEvaluatingRunFromStart(h);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(h.file(QStringLiteral("PROBA03.CSV")),
              readAll(runFixturePath(QStringLiteral("runs/PROBA03.CSV"))));

    EXPECT_TRUE(eventually([&] { return !QFile::exists(outbox); }, kDeliveryMs))
        << "the receiver did not acknowledge the whole run";
    std::printf("run %s\n", qPrintable(sender->runId()));
    std::fflush(stdout);
    session->finish();
}

// izpit-results-demo FOLDER [RUNS]: result files of made-up runs of the shipped test, in one
// subfolder per class, for looking at izpit-results. Not used by the tests.

#include "content/loader.h"
#include "sample_runs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <random>

using namespace izpit;
using namespace izpit::tally;

namespace {

// Given names alternate between men's at even indices and women's at odd ones. main() relies on
// this order: it treats odd runs as women, and (i * 3) % 14 is odd exactly when i is.
const char16_t* const kFirstNames[] = {
    u"Иван",      u"Мария",  u"Георги",   u"Елена",  u"Петър",     u"Йоана", u"Никола",
    u"Десислава", u"Стефан", u"Виктория", u"Калоян", u"Радостина", u"Борис", u"Теодора"};
const char16_t* const kLastNames[] = {u"Петров",  u"Иванов",  u"Димитров", u"Георгиев",
                                      u"Стоянов", u"Николов", u"Тодоров",  u"Колев"};
// A class name is also the name of the subfolder that its result files go into.
const char16_t* const kClasses[] = {u"9а", u"10б", u"11в"};

// Works for the surnames above because each ends in "ов" or "ев": "Иванов" becomes "Иванова".
QString female(const QString& last) {
    return last + u'а';
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "usage: izpit-results-demo FOLDER [RUNS]\n";
        return 2;
    }
    // toInt() gives 0 for text that is not a number, and then the loop below writes nothing.
    const int runs = args.size() > 2 ? args[2].toInt() : 30;
    const LoadedContent content = loadTestSource(QStringLiteral(IZPIT_SHIPPED_TEST));
    if (!content.ok()) {
        err << "the shipped test does not load\n";
        return 1;
    }
    ConfigSettings settings;
    // Must agree with the number of questions answered for each run below, also 21.
    settings.values[cfg::MandatoryCount] = 21;
    settings.values[cfg::HintPenalty] = 50;
    settings.grades = {{50, QStringLiteral("Среден (3.00)")},
                       {63, QStringLiteral("Добър (4.00)")},
                       {75, QStringLiteral("Много добър (5.00)")},
                       {88, QStringLiteral("Отличен (6.00)")}};

    // The fixed seed repeats the same answers on each call with the same standard library.
    std::mt19937 random(16);
    std::uniform_real_distribution<double> unit(0, 1);
    const int questions = 21;
    std::vector<double> difficulty(questions);
    // Difficulty lies between -1.5 and 1.5, drawn once so that a question is equally hard for all
    // runs.
    for (double& d : difficulty)
        d = unit(random) * 3 - 1.5;
    for (int i = 0; i < runs; ++i) {
        sample::Run run;
        const int klass = i % 3;
        const bool girl = i % 2 == 1;
        // Steps 5 and 3 share no factor with 8 and 14, so all names get used. Run 5 takes surname
        // 25 % 8 = 1 and first name 15 % 14 = 1: "Мария Иванова".
        const QString last = QString::fromUtf16(kLastNames[(i * 5) % 8]);
        run.name =
            QString::fromUtf16(kFirstNames[(i * 3) % 14]) + u' ' + (girl ? female(last) : last);
        // Runs 3, 10, 17 and so on have a first name only, to show an incomplete name.
        if (i % 7 == 3) run.name = QString::fromUtf16(kFirstNames[i % 14]);
        run.number = QString::number(i / 3 + 1);
        run.className = QString::fromUtf16(kClasses[klass]);
        run.kind = i % 4 == 0 ? 3 : 1;
        // Runs 0, 1 and 2 are number 1 of three different classes, so the numbers within one
        // folder do not repeat.
        run.resultNumber = static_cast<std::int16_t>(i / 3 + 1);
        const double ability = unit(random) * 4 - 1.5;
        for (int k = 1; k <= questions; ++k) {
            sample::Answer a;
            // A logistic curve: equal ability and difficulty give 0.5, an ability greater by 1
            // gives about 0.73.
            const double p = 1 / (1 + std::exp(difficulty[k - 1] - ability));
            const QString right = sample::rightMarks(content.store, k);
            const double r = unit(random);
            // With p = 0.5, r below 0.5 is a right answer, from there to 0.9 a wrong one, and the
            // rest leaves the marks empty, which means unanswered.
            if (r < p) {
                a.marks = right;
            } else if (r < p + (1 - p) * 0.8) {
                a.marks = right;
                // The non-const begin() detaches the shared string, so right itself stays as it
                // was. "0100" turns into "0010", but "0110" reads the same backwards and is
                // replaced by "1111".
                std::reverse(a.marks.begin(), a.marks.end());
                if (a.marks == right) a.marks = QStringLiteral("1111").left(right.size());
            }
            a.seconds = 10 + static_cast<int>(unit(random) * 60);
            a.hint = unit(random) < 0.1;
            a.explanation = unit(random) < 0.3;
            a.help = unit(random) < 0.05;
            run.answers << a;
        }
        const QDir dir(args[1] + u'/' + run.className + QStringLiteral("/TEST"));
        QDir().mkpath(dir.path());
        QFile f(dir.filePath(sample::fileName(content.store, run)));
        // The last run gets only a header, as if still under way. An empty result from the sample
        // writers makes write() return 0 and so counts as a failure too.
        if (!f.open(QIODevice::WriteOnly) ||
            !f.write(i == runs - 1 ? sample::startedFile(content.store, settings, run,
                                                         QDateTime::currentDateTime())
                                   : sample::finishedFile(content.store, settings, run))) {
            err << "cannot write " << f.fileName() << '\n';
            return 1;
        }
    }
    return 0;
}

// A large Moodle bank imported whole by izpit-content, side by side with reading the same file:
//   bank_bench make FILE [QUESTIONS [PICTURE_EVERY]]   writes the bank (10,000 and 10)
//   bank_bench xml FILE                                 reads it once with QXmlStreamReader
//   bank_bench run IZPIT_CONTENT FILE [RUNS]            times each process, alternating
// The bank is as a teacher's export from Moodle is: categories, HTML questions with 4 or 5
// answers and feedback, and every tenth question a JPEG or PNG of 50 to 200 KB in base64.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// A photograph-like picture: smooth colours under fine grain, which is what makes a JPEG large.
QImage photo(int width, int height, QRandomGenerator& random, int grain) {
    QImage image(width, height, QImage::Format_RGB32);
    // Each channel starts from its own random value, so pictures of one size still differ in
    // colour.
    const int r0 = random.bounded(256), g0 = random.bounded(256), b0 = random.bounded(256);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A grain of 48 gives -24 to 23. One draw serves all three channels, so the grain is
            // light and dark rather than coloured. With a grain of 0 nothing is drawn from random
            // and the slopes stay smooth.
            const int n = grain ? random.bounded(grain) - grain / 2 : 0;
            // The slopes wrap at 256 by themselves; the clamp is for the grain. With r0 = 250, x =
            // 30 and n = -24, red comes to 4 - 24 = -20 and is held at 0, where qRgb alone would
            // mask it to 236, a bright speck.
            line[x] = qRgb(std::clamp((r0 + x / 3) % 256 + n, 0, 255),
                           std::clamp((g0 + y / 2) % 256 + n, 0, 255),
                           std::clamp((b0 + (x + y) / 5) % 256 + n, 0, 255));
        }
    }
    return image;
}

// A diagram: flat shapes and lines with a little noise, as a screenshot saved as PNG.
QImage diagram(int width, int height, QRandomGenerator& random) {
    // The ground is a photo without grain, since grain all over would leave PNG little to
    // compress.
    QImage image = photo(width, height, random, 0);
    QPainter p(&image);
    for (int i = 0; i < 40; ++i) {
        p.setPen(QColor::fromRgb(random.generate()));
        p.setBrush(QColor::fromRgb(random.generate()));
        p.drawEllipse(random.bounded(width), random.bounded(height), random.bounded(200),
                      random.bounded(200));
    }
    // The painter lets go of the image before its pixels are set directly below.
    p.end();
    for (int i = 0; i < width * height / 6; ++i)
        image.setPixel(random.bounded(width), random.bounded(height), random.generate());
    return image;
}

QByteArray encoded(const QImage& image, const char* format, int quality) {
    // A QBuffer made without an array keeps its own, which data() hands back once the image has
    // been saved into it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return buffer.data();
}

// Pictures of 50 to 200 KB, grown until each reaches the size it was meant to have.
QList<QByteArray> pictures(int count) {
    // The seed is fixed, so one build of the program draws the same pictures at each run.
    QRandomGenerator random(42);
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        // Of 12 pictures, numbers 2, 5, 8 and 11 are PNG and the other eight JPEG.
        const bool png = i % 3 == 2;
        // The sizes rise evenly from the first picture to the last: of 12, the first wants 50,000
        // bytes, the second 50,000 + 150,000 / 11 = 63,636 and the last 200,000. Multiplying
        // before dividing keeps the steps exact, and max() avoids a division by zero when count is
        // 1.
        const qsizetype wanted = 50'000 + 150'000 * i / std::max(1, count - 1);
        int width = 320;
        QByteArray bytes;
        // Each try draws a new picture 40 pixels wider, 320 x 240, then 360 x 270 and so on, until
        // the encoded bytes reach the size. The result may therefore be somewhat larger than
        // wanted, but not smaller.
        do {
            const int height = width * 3 / 4;
            bytes = png ? encoded(diagram(width, height, random), "PNG", -1)
                        : encoded(photo(width, height, random, 48), "JPEG", 85);
            width += 40;
        } while (bytes.size() < wanted);
        out.append(bytes);
    }
    return out;
}

const char* const kWords[] = {"множество", "елемент",      "обединение", "сечение",  "разлика",
                              "празното",  "подмножество", "принадлежи", "точно",    "всеки",
                              "числа",     "естествени",   "реални",     "интервал", "функция",
                              "стойност",  "решение",      "уравнение",  "графика",  "отговор"};

QString words(QRandomGenerator& random, int count) {
    QString s;
    for (int i = 0; i < count; ++i) {
        if (i) s += u' ';
        // The bound must equal the length of kWords: a larger one would read past its end, and a
        // smaller one would leave the last words out.
        s += QString::fromUtf8(kWords[random.bounded(20)]);
    }
    return s;
}

// Gives count + 2 + count / 2 words in all: a count of 25 makes 25 + 2 + 12 = 39.
QString html(QRandomGenerator& random, int count) {
    return u"<p dir=\"ltr\" style=\"text-align: left;\">"_s + words(random, count) +
           u" <strong>"_s + words(random, 2) + u"</strong> &nbsp;"_s + words(random, count / 2) +
           u"<br></p>"_s;
}

// The text stands in CDATA, so its HTML tags need no escaping, but it must not contain the closing
// mark of a CDATA section. The three values are put in by one arg() call, so a % sign inside the
// text is not taken for a place to fill.
QString textElement(const QString& name, const QString& text, const QString& format = u"html"_s) {
    return u"    <%1 format=\"%2\">\n      <text><![CDATA[%3]]></text>\n    </%1>\n"_s.arg(
        name, format, text);
}

QString question(int n, QRandomGenerator& random, const QList<QByteArray>& pics, int pictureEvery) {
    QString q = u"<!-- question: %1  -->\n  <question type=\"multichoice\">\n    <name>\n"
                u"      <text>Въпрос %1: %2</text>\n    </name>\n"_s.arg(n)
                    .arg(words(random, 3));
    QString stem = html(random, 20 + random.bounded(40));
    QString file;
    // pictureEvery must not be 0, which main sees to. The pictures are used in turn: with 10,
    // question 10 takes pics[1], question 110 pics[11] and question 120 pics[0] again.
    if (n % pictureEvery == 0) {
        const QByteArray& pic = pics[(n / pictureEvery) % pics.size()];
        // The extension follows the bytes themselves: a PNG starts with this signature, and
        // pictures() makes nothing else but JPEG.
        const QString name =
            u"skhema-%1.%2"_s.arg(n).arg(pic.startsWith("\x89PNG") ? u"png"_s : u"jpg"_s);
        // The image address and the file element below carry the same name, which is how an
        // importer finds the picture that belongs to the text.
        stem +=
            u"<p><img src=\"@@PLUGINFILE@@/%1\" alt=\"Схема\" width=\"480\" height=\"360\" "
            u"role=\"presentation\" class=\"img-fluid atto_image_button_text-bottom\"></p>"_s.arg(
                name);
        // Moodle writes a file's base64 on one line.
        file = u"<file name=\"%1\" path=\"/\" encoding=\"base64\">%2</file>\n"_s.arg(
            name, QString::fromLatin1(pic.toBase64()));
    }
    // The file element goes inside questiontext, after its text; it is empty for a question
    // without a picture.
    q += u"    <questiontext format=\"html\">\n      <text><![CDATA["_s + stem + u"]]></text>\n"_s +
         file + u"    </questiontext>\n"_s;
    q += textElement(u"generalfeedback"_s, html(random, 25));
    // Every seventh question takes more than one answer. Odd numbers have 5 answers and even ones
    // 4.
    const bool single = n % 7 != 0;
    const int answers = 4 + n % 2;
    q += u"    <defaultgrade>1.0000000</defaultgrade>\n    <penalty>0.3333333</penalty>\n"
         u"    <hidden>0</hidden>\n    <idnumber></idnumber>\n    <single>%1</single>\n"
         u"    <shuffleanswers>true</shuffleanswers>\n    <answernumbering>abc</answernumbering>\n"
         u"    <showstandardinstruction>0</showstandardinstruction>\n"_s.arg(single ? u"true"_s
                                                                                    : u"false"_s);
    q += textElement(u"correctfeedback"_s, u"Вашият отговор е верен."_s);
    q += textElement(u"partiallycorrectfeedback"_s, u"Вашият отговор е частично верен."_s);
    q += textElement(u"incorrectfeedback"_s, u"Вашият отговор е грешен."_s);
    q += u"    <shownumcorrect/>\n"_s;
    for (int a = 0; a < answers; ++a) {
        // The right answers add up to 100: one of 100, or two of 50, with each wrong one then
        // taking 50 away. Question 7 gets 50, 50, -50, -50, -50.
        const QString fraction =
            single ? (a == 0 ? u"100"_s : u"0"_s) : (a < 2 ? u"50"_s : u"-50"_s);
        q += u"    <answer fraction=\"%1\" format=\"html\">\n      <text><![CDATA[%2]]></text>\n"
             u"      <feedback format=\"html\">\n        <text><![CDATA[%3]]></text>\n"
             u"      </feedback>\n    </answer>\n"_s.arg(
                 fraction, html(random, 2 + random.bounded(8)), html(random, 6));
    }
    q += u"    <tags>\n      <tag><text>тема-%1</text>\n      </tag>\n    </tags>\n"
         u"  </question>\n\n"_s.arg(n / 250 + 1);
    return q;
}

QString category(int n) {
    return u"<!-- question: 0  -->\n  <question type=\"category\">\n    <category>\n"
           u"      <text>$course$/top/Математика 8 клас/Тема %1</text>\n    </category>\n"
           u"    <info format=\"moodle_auto_format\">\n      <text>Въпроси към тема %1</text>\n"
           u"    </info>\n    <idnumber></idnumber>\n  </question>\n\n"_s.arg(n);
}

int make(const QString& path, int count, int pictureEvery) {
    QFile f(path);
    // Opened before the pictures are drawn, so that a path that cannot be written fails at once
    // and not after the slow part.
    if (!f.open(QIODevice::WriteOnly))
        return std::fprintf(stderr, "cannot write %s\n", qPrintable(path)), 1;
    const QList<QByteArray> pics = pictures(12);
    // The words have a generator of their own, and adding a picture draws nothing from it, so
    // banks with different PICTURE_EVERY hold the same words.
    QRandomGenerator random(7);
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n");
    for (int n = 1; n <= count; ++n) {
        // A category question holds for those after it until the next one, so it goes before
        // questions 1, 251, 501 and so on, as topics 1, 2, 3. These come on top of count: 10,000
        // questions bring 40 of them.
        if (n % 250 == 1) f.write(category(n / 250 + 1).toUtf8());
        // Written one question at a time, so memory holds the twelve pictures and a single
        // question, whatever the count.
        f.write(question(n, random, pics, pictureEvery).toUtf8());
    }
    f.write("</quiz>\n");
    std::printf("%s: %d questions, %.1f MiB\n", qPrintable(path), count,
                static_cast<double>(f.size()) / (1 << 20));
    return 0;
}

// The yardstick: the whole file through the XML reader, nothing kept.
int xmlPass(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    // The reader takes the file from the device piece by piece, so its peak memory does not grow
    // to the size of the bank.
    QXmlStreamReader xml(&f);
    qint64 elements = 0;
    // atEnd() is also true after an error, so a malformed file ends the loop too; hasError() then
    // tells the two apart. Each comparison adds 1 for a start tag and 0 for anything else.
    while (!xml.atEnd())
        elements += xml.readNext() == QXmlStreamReader::StartElement;
    std::printf("%lld elements%s\n", static_cast<long long>(elements),
                xml.hasError() ? " (error)" : "");
    // The exit code matters to run, which stops at a process that ends with anything but 0.
    return xml.hasError() ? 1 : 0;
}

struct Sample {
    double ms = 0;
    double mib = 0;
};

// One process from its start to its exit: wall time and peak resident memory. A child's peak
// counts the pages it shares with this process until its exec: a fork shares fewer than a vfork
// (the libraries' code is not counted), and no Qt object has been made here.
Sample runOnce(const std::vector<std::string>& command) {
    // The pointers lead into the strings of command, so command must stay unchanged until the
    // exec. execvp needs the null pointer at the end to know where the list stops.
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The clock starts before the fork, so creating the process and loading its program are part
    // of the time.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The output is thrown away, so that a terminal's speed is not measured. The command's own
        // error messages go with it; only the status printed below is seen.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        // Reached only when the exec failed. _exit leaves out the exit handlers and stdio buffers
        // copied from the parent, which exit would run and flush a second time.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage for children would give the largest
    // peak of all those waited for so far.
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    // After a failed fork status is still 0, hence the test of pid. The number printed is the raw
    // wait status: on Linux an exit code of 127 shows as 127 * 256 = 32512.
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with %d\n", argv[0], status);
        std::exit(1);
    }
    // Linux gives ru_maxrss in KiB, so 51,200 becomes 50 MiB.
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// Takes a copy because it sorts, and needs at least one value. Runs of 10, 12, 14 and 40 give (12
// + 14) / 2 = 13, where one slow run would pull the mean to 19.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

int run(const std::string& self, const std::string& content, const std::string& bank, int runs) {
    // An array and not a pointer to a literal, since mkdtemp writes the name it chose over the
    // X's.
    char folder[] = "/tmp/bank_bench.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string imported = std::string(folder) + "/imported";
    struct Subject {
        const char* name;
        std::vector<std::string> command;
        std::vector<double> ms, mib;
    };
    // The order counts: the summary line at the end reads the first three by index, so a further
    // subject may only be added after them. The third is this same program, started again with
    // xml.
    std::vector<Subject> subjects = {
        {"izpit-content import", {content, "import", bank, imported, "--force"}, {}, {}},
        {"cat", {"cat", bank}, {}, {}},
        {"QXmlStreamReader pass", {self, "xml", bank}, {}, {}},
    };
    // libxml2's reader, where it is installed.
    if (onPath("xmllint"))
        subjects.push_back({"xmllint --noout", {"xmllint", "--noout", "--huge", bank}, {}, {}});
    // Once each first, so that the file is in the page cache for all alike.
    for (Subject& s : subjects)
        runOnce(s.command);
    // The subjects take turns within each round, so a machine that slows down or warms up touches
    // all of them and not just the last.
    for (int r = 0; r < runs; ++r)
        for (Subject& s : subjects) {
            const Sample sample = runOnce(s.command);
            s.ms.push_back(sample.ms);
            s.mib.push_back(sample.mib);
        }
    std::system(("rm -rf " + std::string(folder)).c_str());
    std::printf("%-24s %10s %18s %10s %18s\n", "process", "median ms", "range", "peak MiB",
                "range");
    for (const Subject& s : subjects)
        std::printf("%-24s %10.0f %8.0f-%-9.0f %10.1f %8.1f-%-9.1f\n", s.name, median(s.ms),
                    *std::min_element(s.ms.begin(), s.ms.end()),
                    *std::max_element(s.ms.begin(), s.ms.end()), median(s.mib),
                    *std::min_element(s.mib.begin(), s.mib.end()),
                    *std::max_element(s.mib.begin(), s.mib.end()));
    const double import = median(subjects[0].ms);
    // The ratios are of median times: an import of 3,000 ms beside an XML pass of 1,500 ms gives
    // ratio-xml 2.00.
    std::printf("time %.2f s peak %.1f MiB ratio-cat %.2f ratio-xml %.2f\n", import / 1000,
                median(subjects[0].mib), import / median(subjects[1].ms),
                import / median(subjects[2].ms));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Handled before QCoreApplication is made, as the memory figures of runOnce need. RUNS is 3
    // when left out, and 0 or a word counts as 1, since median() needs a value.
    if (argc >= 4 && std::string(argv[1]) == "run")
        return run(argv[0], argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 3);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // toInt() gives 0 for what is not a number: QUESTIONS then makes a bank with no questions,
    // while PICTURE_EVERY is raised to 1 because question() divides by it.
    if (args.size() >= 3 && args[1] == u"make")
        return make(args[2], args.size() > 3 ? args[3].toInt() : 10'000,
                    args.size() > 4 ? std::max(1, args[4].toInt()) : 10);
    if (args.size() == 3 && args[1] == u"xml") return xmlPass(args[2]);
    std::fprintf(stderr, "usage: bank_bench make FILE [QUESTIONS [PICTURE_EVERY]] | xml FILE | "
                         "run IZPIT_CONTENT FILE [RUNS]\n");
    // Wrong usage ends with 2, a failure while working with 1.
    return 2;
}

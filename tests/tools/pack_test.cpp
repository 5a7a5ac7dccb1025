// izpit-pack and the programs it writes: the packed test whole, refused sources and programs,
// damage found, and nothing of the test readable in the file.
#include "lang/cp1251.h"
#include "packed.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <map>
#include <string>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

using namespace izpit;
using namespace izpit::testing;

namespace {

// The name may hold a subpath, such as "small/test.toml". It is read as Latin-1, so a fixture with
// a Cyrillic name would not be found this way.
QString fixture(const char* name) {
    return QStringLiteral(IZPIT_FIXTURES "/") + QString::fromLatin1(name);
}
QString shipped() {
    return QStringLiteral(IZPIT_SOURCE_DIR "/content/mnozhestva");
}

// A failed open ends this helper alone, since ASSERT_TRUE returns from the function it stands in;
// the calling test is marked failed but runs on. The bytes are complete on disk once f closes at
// the end of the function, so callers may start a program on the file at once.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The lists that hold a test: test-wide ones and one per question slot.
QList<std::pair<ListName, int>> allLists() {
    // Each pair is a list and its index. These six are fixed; the loop below adds three for each
    // slot.
    QList<std::pair<ListName, int>> lists = {{ListName::List_awtori, 0}, {ListName::List_awtori, 1},
                                             {ListName::Otgowori, 0},    {ListName::Otgowori, 1},
                                             {ListName::GraW_Flags, 0},  {ListName::GraO_Flags, 0}};
    // Both ends are included, so slot 0 is compared too and the loop adds 3 * (kQuestionSlots + 1)
    // lists.
    for (int k = 0; k <= kQuestionSlots; ++k)
        for (ListName l : {ListName::Text_wyp, ListName::Distrak, ListName::Text_Opis})
            lists.append({l, k});
    return lists;
}

void expectSameContent(const ContentStore& packed, const ContentStore& folder) {
    for (const auto& [list, index] : allLists()) {
        // A failure shows list and index in one number: list 3 at index 12 reads 3012. The two
        // stay apart while the indexes are below 1000.
        SCOPED_TRACE(static_cast<int>(list) * 1000 + index);
        EXPECT_EQ(packed.rows(list, index), folder.rows(list, index));
    }
    for (int k = 0; k <= kQuestionSlots; ++k)
        for (PictureStore p : {PictureStore::Test_GraW, PictureStore::Test_GraO}) {
            SCOPED_TRACE(k);
            // A mismatch ends the comparison here, because the lines below ask both stores for the
            // same picture.
            ASSERT_EQ(packed.hasPicture(p, k), folder.hasPicture(p, k));
            if (!packed.hasPicture(p, k)) continue;
            // This has to stand before the picture() calls, the first in this comparison to ask
            // for the image itself.
            EXPECT_FALSE(packed.isDecoded(p, k)); // decoded when first shown, as before
            EXPECT_FALSE(packed.picture(p, k).isNull());
            EXPECT_EQ(packed.picture(p, k), folder.picture(p, k));
        }
}

// Overlapping finds count, since each search resumes one byte after the last hit: "aa" is found
// twice in "aaa". A needle that is absent gives 0.
qsizetype occurrences(const QByteArray& hay, const QByteArray& needle) {
    qsizetype n = 0;
    for (qsizetype at = hay.indexOf(needle); at >= 0; at = hay.indexOf(needle, at + 1))
        ++n;
    return n;
}

// The bytes are the string as it lies in memory, two for each code unit in the machine's byte
// order and without a terminator. They are copied, so the result may outlive s.
QByteArray utf16(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// The program lies in dir, which is deleted together with this object, so the object must outlive
// each use of the path. A constructor cannot hold an ASSERT, so the packer's result is kept in
// run, and a test checks run.exitCode before it reads the program.
struct Packed {
    QTemporaryDir dir;
    QString program;
    ProcessOutput run;
    explicit Packed(const QString& source) {
        program = dir.filePath(programFile(QStringLiteral("packed")));
        run = pack(source, program);
    }
};

} // namespace

// Checks a packed program from the outside in: what the packer printed, how the file is laid out
// beside the program it was copied from, and last the content read back from it against the same
// folder loaded directly.
TEST(PackTool, PackedProgramsCarryTheirTestWhole) {
    const QByteArray izpit = fileBytes(QStringLiteral(IZPIT_EXE));
    for (const QString& source : {shipped(), fixture("small"), fixture("letter-case")}) {
        SCOPED_TRACE(source.toStdString());
        Packed p(source);
        ASSERT_EQ(p.run.exitCode, 0) << p.run.err.toStdString();
        const LoadedContent folder = loadTestSource(source);
        ASSERT_TRUE(folder.ok());
        // The comparison with the output minds the case of letters, so the packer has to print the
        // code in capitals even where the source writes it in small ones.
        const QString code = folder.store.row(ListName::List_awtori, 0, CodeRow).toUpper();
        EXPECT_TRUE(p.run.out.contains(code)) << p.run.out.toStdString();
        EXPECT_TRUE(QFileInfo(p.program).isExecutable());

        const QByteArray bytes = fileBytes(p.program);
        const std::optional<FoundSlot> slot = findPackSlot(bytes);
        ASSERT_TRUE(slot && slot->slot.packed());
        // The slot records the length of the whole file, and the block is simply appended to the
        // copy. With a base program of 1000000 bytes and a block of 5000, both the file and
        // fileLength come to 1005000.
        EXPECT_EQ(slot->slot.fileLength, static_cast<quint64>(bytes.size()));
        EXPECT_EQ(bytes.size(), izpit.size() + static_cast<qsizetype>(slot->slot.blockLength));
        // Only the slot differs in the copied program.
        EXPECT_EQ(bytes.left(slot->offset), izpit.left(slot->offset));
        // The 40 bytes left out are the slot. With a base of 1000 bytes and the slot at 200, bytes
        // 0 to 199 are compared above and 240 to 999 here; the length given to mid() stops the
        // comparison before the appended block.
        EXPECT_EQ(bytes.mid(slot->offset + 40, izpit.size() - slot->offset - 40),
                  izpit.mid(slot->offset + 40));

        const LoadedContent packed = loadPacked(p.program);
        ASSERT_TRUE(packed.ok()) << packed.faults.value(0).toString().toStdString();
        expectSameContent(packed.store, folder.store);
    }
    // The installed program and this one stay ordinary.
    const std::optional<FoundSlot> own = findPackSlot(izpit);
    // An ordinary program has a slot too, only not a filled one. Its absence would be a different
    // failure, and the next line could not read it.
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(own->slot.packed());
    EXPECT_FALSE(ownPackSlot().packed());
}

// Both programs come from one source, so the plain content is the same and a key shared between
// them would show as two nearly equal blocks.
TEST(PackTool, EachPackedProgramHasItsOwnKey) {
    Packed a(fixture("small")), b(fixture("small"));
    ASSERT_EQ(a.run.exitCode, 0);
    ASSERT_EQ(b.run.exitCode, 0);
    const QByteArray x = fileBytes(a.program), y = fileBytes(b.program);
    // The blocks are compared position by position with the length taken from the first program
    // alone, so this has to hold before the loop.
    ASSERT_EQ(x.size(), y.size());
    const qsizetype block = static_cast<qsizetype>(findPackSlot(x)->slot.blockLength);
    const QByteArray bx = x.right(block), by = y.right(block);
    qsizetype same = 0;
    // The first eight bytes are the same in each block and would only add to the count. What
    // follows, the key included, is expected to differ.
    for (qsizetype i = 8; i < block; ++i) // after the magic
        same += bx[i] == by[i];
    // For a block of 6400 bytes chance gives about 25 equal ones, and the limit is 100. The wide
    // margin keeps the test from failing by bad luck.
    EXPECT_LT(same, block / 64); // about 1 in 256 by chance
    // Different blocks prove little unless both can still be opened, each with its own key.
    EXPECT_TRUE(unpack(a.program).files && unpack(b.program).files);
}

// Packer and checker run on the same folder, so their messages, paths included, can be compared
// whole. A change in the wording needs no change here, as long as both tools say the same.
TEST(PackTool, AFaultySourceIsRefusedWithTheCheckersMessages) {
    const QByteArray small = fileBytes(fixture("small/test.toml"));
    ASSERT_FALSE(small.isEmpty());
    // The faults are made by replacing text in the good source. If the fixture changes and the
    // text is no longer found, the source stays valid, and the expected exit code 1 fails the case
    // instead of letting it pass unnoticed. The last source is over the limit by the length of the
    // fixture itself.
    const struct {
        const char* name;
        std::optional<QByteArray> toml; // none: no test.toml at all
    } cases[] = {
        {"wrong mask", QByteArray(small).replace("mask = \"0010000\"", "mask = \"0020000\"")},
        {"missing picture", QByteArray(small).replace("pic.png", "nowhere.png")},
        {"broken syntax", QByteArray(small).replace("[test]", "[test")},
        {"no test.toml", std::nullopt},
        {"empty test.toml", QByteArray()},
        {"too large", small + QByteArray(kMaxSourceBytes, '#')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile::copy(fixture("small/pic.png"), dir.filePath(QStringLiteral("pic.png")));
        // No value leaves the folder with the picture alone, while an empty array writes a file of
        // zero bytes: these are two separate cases.
        if (c.toml) writeFile(dir.filePath(QStringLiteral("test.toml")), *c.toml);
        const QString program = dir.filePath(programFile(QStringLiteral("packed")));
        const ProcessOutput packed = pack(dir.path(), program);
        const ProcessOutput checked =
            runProcess(QStringLiteral(IZPIT_CONTENT_EXE), {QStringLiteral("check"), dir.path()});
        EXPECT_EQ(checked.exitCode, 1);
        EXPECT_EQ(packed.exitCode, 1);
        // Without this, two tools that both stayed silent would pass the comparison below.
        EXPECT_FALSE(packed.err.isEmpty());
        EXPECT_EQ(packed.err, checked.err);
        EXPECT_FALSE(QFile::exists(program));
    }
}

TEST(PackTool, WrongCallsAndWrongProgramsAreRefused) {
    // This program serves as a base that already holds a test, as an output path that is also the
    // base, and at the end as proof that the refused call left it alone.
    Packed done(fixture("small"));
    ASSERT_EQ(done.run.exitCode, 0);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString small = fixture("small");
    const QString o = QStringLiteral("-o"), izpit = QStringLiteral("--izpit");
    // The help is compared character by character, so a change to it in the packer has to be
    // repeated here, in the branch for each platform.
    const QString usage = QString::fromUtf8(
        "Използване: izpit-pack ПАПКА -o ПРОГРАМА [--izpit ИЗПИТ]\n"
        "\n"
        "Проверява източника на тест в ПАПКА точно както izpit-content check и, ако тестът\n"
        "е изправен, записва ПРОГРАМА: копие на инсталираната програма izpit с вграден\n"
        "тест, готово за пускане. Не са нужни компилатор, CMake или инструменти на Qt.\n"
        "\n"
#ifdef _WIN32
        "  -o ПРОГРАМА    файлът, който да бъде записан (например mnozhestva.exe); към\n"
        "                 име без .exe в края се добавя .exe\n"
        "  --izpit ИЗПИТ  програмата, която да бъде копирана; без тази възможност се\n"
        "                 копира izpit.exe от папката на izpit-pack\n"
#else
        "  -o ПРОГРАМА    файлът, който да бъде записан (например mnozhestva)\n"
        "  --izpit ИЗПИТ  програмата, която да бъде копирана; без тази възможност се\n"
        "                 копира инсталираната /usr/lib/izpit/izpit, а ако я няма,\n"
        "                 izpit от папката на izpit-pack\n"
#endif
        "  -h, --help     показва това описание\n"
        "\n"
        "Тестът в ПРОГРАМА е компресиран и шифриран с ключ, направен за нея. Завършва с\n"
        "код 0 при успех, 1 при грешка в теста или във файловете и 2 при грешно извикване.\n");
    // Code 2 stands for a call that cannot be understood, 1 for a proper call whose files will not
    // do. Help counts only as the sole argument: with a folder beside it, or given twice, it is a
    // wrong call like the others.
    const struct {
        QStringList args;
        int exitCode;
        const char* says; // in the error; none: the usage, on the output for code 0
    } cases[] = {
        {{QStringLiteral("--help")}, 0, nullptr},
        {{QStringLiteral("-h")}, 0, nullptr},
        {{}, 2, nullptr},
        {{small}, 2, nullptr},
        {{o, out}, 2, nullptr},
        {{small, small, o, out}, 2, nullptr},
        {{small, o}, 2, nullptr},
        {{small, o, out, izpit}, 2, nullptr},
        {{small, o, QString()}, 2, nullptr},
        {{QString(), o, out}, 2, nullptr},
        {{small, o, out, QStringLiteral("--wrong")}, 2, nullptr},
        {{small, QStringLiteral("-x"), o, out}, 2, nullptr},
        {{small, o, out, QStringLiteral("--help")}, 2, nullptr},
        {{QStringLiteral("-h"), small, o, out}, 2, nullptr},
        {{QStringLiteral("--help"), QStringLiteral("--help")}, 2, nullptr},
        {{small, o, out, izpit, done.program}, 1, "вече има вграден тест"},
        {{small, o, out, izpit, small + QStringLiteral("/test.toml")}, 1, "няма място за тест"},
        {{small, o, out, izpit, small + QStringLiteral("/nowhere")},
         1,
         "не може да бъде прочетена"},
        {{small, o, done.program, izpit, done.program}, 1, "самата програма"},
#ifdef _WIN32
        // Named without .exe, the name it gets is the base program's own.
        {{small, o, done.program.chopped(4), izpit, done.program}, 1, "самата програма"},
#endif
        // The check comes first, whatever program would be copied.
        {{small + QStringLiteral("/nowhere"), o, out, izpit, small}, 1, "1 грешка в"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // The packer is started directly and not through pack(), since the arguments themselves
        // are what is wrong here.
        const ProcessOutput r = runProcess(QStringLiteral(IZPIT_PACK_EXE), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.says) {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        } else {
            // Asked for, the help goes to the output; after a wrong call the same text goes to the
            // error stream. The other stream has to stay empty.
            EXPECT_EQ(c.exitCode == 0 ? r.out : r.err, usage);
            EXPECT_EQ(c.exitCode == 0 ? r.err : r.out, QString());
        }
        // The folder is shared by the cases and never cleared, so a file left by one of them would
        // show at once. The packed program lies in a folder of its own and is checked after the
        // loop.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
    EXPECT_TRUE(unpack(done.program).files.has_value()); // not overwritten by the refusal
}

// Without --izpit, and for the editor, which packs in its own process.
TEST(PackTool, TheBaseProgramIsTheInstalledOneElseTheOneBesideElseTheBuiltOne) {
    // The values are single bits so that present can hold several places at once: Beside | Built
    // is 6, and 6 & Installed is 0, so no installed program is written.
    enum Place { Installed = 1, Beside = 2, Built = 4 };
    const struct {
        const char* name;
        int present;
        bool builtAbsolute;
        Place found; // Beside also when there is none
    } cases[] = {
        {"all three", Installed | Beside | Built, false, Installed},
        {"beside and built", Beside | Built, false, Beside},
        {"built, named from the tool's folder", Built, false, Built},
        {"built, named whole", Built, true, Built},
        {"installed only", Installed, false, Installed},
        {"none", 0, false, Beside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        // The places are laid out around this folder: the installed program is expected at
        // ../lib/izpit/izpit from it, so the test never touches a real installation.
        const QString tool = root.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(tool));
        const std::map<Place, QString> paths = {
            {Installed, root.filePath(QStringLiteral("lib/izpit/izpit"))},
            {Beside, tool + u'/' + programFile(QStringLiteral("izpit"))},
            {Built, root.filePath(QStringLiteral("build/src/app/") +
                                  programFile(QStringLiteral("izpit")))},
        };
        for (const auto& [place, path] : paths) {
            if (!(c.present & place)) continue;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            // Five bytes of text are enough, because the file is only looked up here and never
            // copied or started.
            writeFile(path, "izpit");
        }
        // The relative form starts from the tool's folder, not the current one. The path expected
        // below has no "..", so bin/../build/src/app has to come back tidied to build/src/app.
        const QString built = c.builtAbsolute ? paths.at(Built)
                                              : QStringLiteral("../build/src/app/") +
                                                    programFile(QStringLiteral("izpit"));
        EXPECT_EQ(findBaseProgram(tool, built), paths.at(c.found));
        // The second argument is left out here. In the case "built, named whole" the call above
        // finds the built program, while this one falls back to the path beside the tool, although
        // no file is there.
        if (!(c.present & Installed)) {
            EXPECT_EQ(findBaseProgram(tool), paths.at(Beside)); // no build folder to look in
        }
    }
}

// The editor shows what packing a folder came to in its own words, so the three outcomes stay
// apart; nothing is written unless the program is whole.
TEST(PackFolder, SaysTheFaultsTheReasonOrWhatWasMade) {
    QTemporaryDir dir;
    const QByteArray small = fileBytes(fixture("small/test.toml"));
    ASSERT_FALSE(small.isEmpty());
    // Makes a source folder from the fixture's picture and the given test.toml, and returns its
    // path. The folders lie within dir and go away with it.
    const auto source = [&](const char* name, const QByteArray& toml) {
        const QString folder = dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::copy(fixture("small/pic.png"), folder + QStringLiteral("/pic.png"));
        writeFile(folder + QStringLiteral("/test.toml"), toml);
        return folder;
    };
    // Three questions with a mask the check refuses; a theme with place markers of its own, told
    // as written.
    const QString faulty =
        source("faulty", QByteArray(small).replace("mask = \"0010000\"", "mask = \"0020000\""));
    const QString percent = source(
        "percent", QByteArray(small).replace("theme = \"Малък тест\"", "theme = \"50%1 и %2\""));
    const Packed done(fixture("small"));
    ASSERT_EQ(done.run.exitCode, 0) << done.run.err.toStdString();
    const QString izpit = QStringLiteral(IZPIT_EXE);
    enum class Outcome { Faults, Reason, Made };
    using enum Outcome;
    const struct {
        const char* name;
        QString folder, base;
        const char* says; // in the faults' last line, in the reason, or the theme made
        Outcome outcome;
    } cases[] = {
        {"a faulty test", faulty, izpit, "3 грешки в", Faults},
        {"no base program", fixture("small"), dir.filePath(QStringLiteral("nowhere")),
         "не може да бъде прочетена", Reason},
        {"the base program a test already", fixture("small"), done.program, "вече има вграден тест",
         Reason},
        {"made", fixture("small"), izpit, "Малък тест", Made},
        {"made, a theme with %1", percent, izpit, "50%1 и %2", Made},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = dir.filePath(programFile(QStringLiteral("out")));
        // The cases share one output path. Removing it first makes the check that nothing was
        // written independent of the order of the cases.
        QFile::remove(program);
        const PackOutcome r = packFolder(c.folder, program, c.base);
        const QString says = QString::fromUtf8(c.says);
        EXPECT_EQ(r.ok(), c.outcome == Made);
        switch (c.outcome) {
        case Faults:
            EXPECT_TRUE(r.error.isEmpty());
            // An empty list has no last item to look at, so the case has to stop here.
            ASSERT_FALSE(r.faults.isEmpty());
            EXPECT_TRUE(r.faults.last().startsWith(says)) << r.faults.last().toStdString();
            // problem() gives one text for either kind of failure: the faults joined line by line
            // here, the reason as it is below.
            EXPECT_EQ(r.problem(), r.faults.join(u'\n'));
            break;
        case Reason:
            EXPECT_TRUE(r.faults.isEmpty());
            EXPECT_TRUE(r.error.contains(says)) << r.error.toStdString();
            EXPECT_EQ(r.problem(), r.error);
            break;
        case Made:
            // All four values go into one arg() call, which fills the markers in a single pass.
            // With chained calls the %1 and %2 inside the theme "50%1 и %2" would be taken for
            // markers and filled by later values. The size is in whole KiB, rounded down: 2500000
            // bytes read 2441.
            EXPECT_EQ(r.made,
                      QStringLiteral("%1: тестът \"%2\", код PROBA, е вграден в %3 (%4 KiB)")
                          .arg(c.folder, says, QDir::toNativeSeparators(program),
                               QString::number(QFileInfo(program).size() / 1024)));
            EXPECT_TRUE(QFileInfo(program).isExecutable());
            EXPECT_TRUE(unpack(program).files.has_value());
            break;
        }
        if (c.outcome != Made) {
            EXPECT_FALSE(QFile::exists(program));
            EXPECT_TRUE(r.made.isEmpty());
        }
    }
}

// Options before or after the folder, written whole or joined to their values.
TEST(PackTool, TheOptionsMayBeWrittenInEachUsualWay) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString small = fixture("small"), izpit = QStringLiteral(IZPIT_EXE);
    // The second way joins each option to its value. The third gives -o twice, and the last one
    // counts. In the fourth, "--" ends the options and the folder follows.
    const QStringList ways[] = {
        {QStringLiteral("-o"), out, QStringLiteral("--izpit"), izpit, small},
        {small, QStringLiteral("-o") + out, QStringLiteral("--izpit=") + izpit},
        {small, QStringLiteral("-o"), dir.filePath(QStringLiteral("first")), QStringLiteral("-o"),
         out, QStringLiteral("--izpit"), izpit},
        {QStringLiteral("--izpit"), izpit, QStringLiteral("-o"), out, QStringLiteral("--"), small},
    };
    for (const QStringList& args : ways) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        QFile::remove(out);
        const ProcessOutput r = runProcess(QStringLiteral(IZPIT_PACK_EXE), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(unpack(programFile(out)).files.has_value());
        // Exactly one file may be left, which also shows that the overridden name "first" was
        // never written.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList{programFile(QStringLiteral("out"))});
    }
}

// Windows starts a program only by a name that ends in .exe, in any case of letters: there the
// packer adds it to a name without it. Elsewhere the name stays as given.
TEST(PackTool, OnWindowsTheProgramsNameEndsInExe) {
    // Only the very end of the name matters: "drobi.v2" has a dot and still gets .exe, and so does
    // "drobi.exe.bak". Where .exe is present, its letters are kept as typed.
    const struct {
        const char* given;
        const char* onWindows;
    } cases[] = {
        {"drobi", "drobi.exe"},
        {"drobi.exe", "drobi.exe"},
        {"DROBI.EXE", "DROBI.EXE"},
        {"Drobi.Exe", "Drobi.Exe"},
        {"drobi.v2", "drobi.v2.exe"},
        {"drobi.ex", "drobi.ex.exe"},
        {"drobi.exe.bak", "drobi.exe.bak.exe"},
        {"дроби", "дроби.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        QTemporaryDir dir;
        const QString given = dir.filePath(QString::fromUtf8(c.given));
#ifdef _WIN32
        const QString name = QString::fromUtf8(c.onWindows);
#else
        const QString name = QString::fromUtf8(c.given);
#endif
        const ProcessOutput r = pack(fixture("small"), given);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        const QString made = dir.filePath(name);
        // The opening bracket marks where the name ends. Without it a message about "drobi.exe"
        // would also pass for "drobi", which it contains.
        EXPECT_TRUE(r.out.contains(QDir::toNativeSeparators(made) + QStringLiteral(" (")))
            << r.out.toStdString();
        EXPECT_TRUE(unpack(made).files.has_value());
    }
}

#ifdef Q_OS_LINUX
// What is packed is what was checked: each file of the source is opened once, so a file changed
// between a check and a packing cannot slip into the program unchecked.
TEST(PackTool, EachSourceFileIsReadOnce) {
    // The program goes to a second folder, so that writing it raises no events in the watched one.
    QTemporaryDir source, target;
    for (const char* name : {"test.toml", "pic.png"})
        ASSERT_TRUE(QFile::copy(fixture("small/") + QString::fromLatin1(name),
                                source.filePath(QString::fromLatin1(name))));
    // Without IN_NONBLOCK the reading loop below would wait forever once the queue is empty; with
    // it, read() returns -1 and the loop ends.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch begins after the files are copied, so the opens made by the copying are not
    // counted.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(source.path()).constData(), IN_OPEN), 0);
    const ProcessOutput r =
        pack(source.path(), target.filePath(programFile(QStringLiteral("packed"))));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The events were queued by the opens themselves, all before the packer ended.
    std::map<std::string, int> opened;
    // The buffer is read through inotify_event pointers, so it has to be aligned like one.
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (const char* at = events; at < events + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // An event about the folder itself carries no name and is passed over, so listing the
            // folder does no harm. The name ends in a null, where the map's key stops.
            if (event->len > 0) ++opened[event->name];
            // The length covers the name with its padding, so this lands on the next header. For
            // "pic.png" it is 16 bytes of header and 16 of padded name, 32 in all.
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    const std::map<std::string, int> once = {{"pic.png", 1}, {"test.toml", 1}};
    // Comparing whole maps also catches a file that was never opened and one that was not expected
    // at all.
    EXPECT_EQ(opened, once);
}
#endif

TEST(PackedProgram, DamageAnywhereInTheBlockIsReportedNotRead) {
    Packed p(fixture("small"));
    ASSERT_EQ(p.run.exitCode, 0);
    const QByteArray whole = fileBytes(p.program);
    // The slot is taken from the undamaged program and used for each damaged copy, so what is
    // tested is the block against a correct slot.
    const PackSlot slot = findPackSlot(whole)->slot;
    const qsizetype start = whole.size() - static_cast<qsizetype>(slot.blockLength);
    const QString copy = p.dir.filePath(QStringLiteral("copy"));
    // The offsets follow the order of the block: magic, key, integrity code, enciphered bytes from
    // 72 on. A wrong magic has its own message, while other changes of the same length fail the
    // checksum. Any other length, even one byte more, is called incomplete. Flipping a bit with ^=
    // changes the byte whatever it held.
    const struct {
        const char* name;
        std::function<void(QByteArray&)> harm;
        const char* says;
    } cases[] = {
        {"magic", [&](QByteArray& b) { b[start] = 'X'; }, "повреден (непознат запис)"},
        {"key", [&](QByteArray& b) { b[start + 20] ^= 1; }, "контролната сума"},
        {"integrity code", [&](QByteArray& b) { b[start + 50] ^= 1; }, "контролната сума"},
        {"first enciphered byte", [&](QByteArray& b) { b[start + 72] ^= 1; }, "контролната сума"},
        {"last byte", [&](QByteArray& b) { b[b.size() - 1] ^= 0x80; }, "контролната сума"},
        {"one byte short", [&](QByteArray& b) { b.chop(1); }, "непълен"},
        {"block gone", [&](QByteArray& b) { b.truncate(start); }, "непълен"},
        {"a byte more", [&](QByteArray& b) { b.append('\0'); }, "непълен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one harm from adding to another.
        QByteArray bytes = whole;
        c.harm(bytes);
        writeFile(copy, bytes);
        const PackedContent r = readPackedProgram(copy, slot);
        EXPECT_FALSE(r.files.has_value());
        EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(copy))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
    }
}

TEST(PackedProgram, StartedDamagedOrTruncatedItSaysSoAndEnds) {
    Packed p(fixture("small"));
    ASSERT_EQ(p.run.exitCode, 0);
    const QByteArray whole = fileBytes(p.program);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"damaged", QByteArray(whole).replace(whole.size() - 100, 1, "\x01"), "е повреден"},
        {"truncated", whole.left(whole.size() - 1000), "е непълен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = p.dir.filePath(programFile(QString::fromLatin1(c.name)));
        writeFile(program, c.bytes);
        // A newly written file may not be executed on Linux, so the permissions are taken from the
        // packed program; otherwise start() would fail and no message would come.
        QFile::setPermissions(program, QFileInfo(p.program).permissions());
        QProcess run;
#ifndef _WIN32 // izpit.exe carries Windows' own platform alone, not the offscreen one
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
#endif
        run.start(program, {});
        QString err;
        // The message goes to standard error before the box, which waits for a click.
        for (int i = 0; i < 60 && !err.contains(QString::fromUtf8(c.says)); ++i) {
            // A second without news is no failure while the program still runs, so the loop tries
            // again, for about a minute at most. It stops early only when nothing came and the
            // program has ended.
            if (!run.waitForReadyRead(1000) && run.state() == QProcess::NotRunning) break;
            err += QString::fromUtf8(run.readAllStandardError());
        }
        // Takes what was written just before the end, which the break above leaves unread.
        err += QString::fromUtf8(run.readAllStandardError());
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
        EXPECT_TRUE(err.contains(QDir::toNativeSeparators(program))) << err.toStdString();
        // The program would otherwise wait at its message box. It has to be gone before the
        // temporary folder is deleted, as Windows does not delete a running program's file.
        run.kill();
        run.waitForFinished(5000);
    }
}

TEST(PackedProgram, OrdinaryToolsFindNoneOfTheTestsTexts) {
    const QByteArray izpit = fileBytes(QStringLiteral(IZPIT_EXE));
    for (const QString& source : {shipped(), fixture("small")}) {
        SCOPED_TRACE(source.toStdString());
        Packed p(source);
        ASSERT_EQ(p.run.exitCode, 0);
        const QByteArray bytes = fileBytes(p.program);
        const QByteArray block = bytes.mid(izpit.size());
        // Binding the reference to a member of the temporary keeps the whole loaded content alive
        // until the end of the loop body.
        const ContentStore& s = loadTestSource(source).store;
        QStringList texts;
        for (int k = 1; k <= kQuestionSlots; ++k) {
            texts += s.row(ListName::Otgowori, 0, k);
            texts += s.row(ListName::Text_wyp, k, 1);
            for (int o = 1; o <= kMaxOptions; ++o)
                texts += s.row(ListName::Distrak, k, o);
        }
        int unknownToIzpit = 0;
        for (const QString& text : texts) {
            if (text.size() < 4) continue; // "1" or "Да" occur anywhere
            // The text is looked for as UTF-8, as Windows-1251 and as UTF-16, the forms in which a
            // search for strings would meet Cyrillic.
            for (const QByteArray& needle : {text.toUtf8(), encode1251(text), utf16(text)}) {
                SCOPED_TRACE(text.toStdString());
                // The base program may hold some of these words itself. One that occurs twice
                // there has to occur twice in the packed file and not at all in the block; the
                // count over the whole file also covers a match across the seam between the two.
                const qsizetype before = occurrences(izpit, needle);
                unknownToIzpit += before == 0;
                EXPECT_EQ(occurrences(block, needle), 0);
                EXPECT_EQ(occurrences(bytes, needle), before);
            }
        }
        // The count is of encoded forms, up to three for each text, so more than 30 means at least
        // 11 different texts.
        EXPECT_GT(unknownToIzpit, 30); // the scan looks for texts that are really absent
        // No zlib stream starts anywhere in the block for an extractor to inflate.
        int streams = 0;
        for (qsizetype i = 0; i + 2 < block.size(); ++i) {
            const int head = (uchar(block[i]) << 8) | uchar(block[i + 1]);
            // A zlib stream starts with two bytes whose low half of the first is 8, for deflate,
            // and which together divide by 31: 0x789C is 30876, or 31 * 996. Other positions are
            // skipped without the cost of trying them.
            if ((head & 0x0f00) != 0x0800 || head % 31 != 0) continue;
            // qUncompress() wants the expected size in four bytes before the stream, highest
            // first; here it is 16 MiB. The length 4 is given because the literal holds nulls. A
            // failed attempt returns an empty array and adds nothing.
            streams += !qUncompress(QByteArray("\x01\x00\x00\x00", 4) + block.mid(i)).isEmpty();
        }
        EXPECT_EQ(streams, 0);
        // Nor does a picture or an archive show up for an extractor. Enciphered bytes hold a
        // picture's first bytes now and then (three bytes of a JPEG in 16 million): what counts
        // is that nothing decodes from there.
        for (const QByteArray& signature :
             {QByteArray("\x89PNG"), QByteArray("\xff\xd8\xff"), QByteArray("PK\x03\x04")})
            for (qsizetype at = block.indexOf(signature); at >= 0;
                 at = block.indexOf(signature, at + 1)) {
                EXPECT_TRUE(QImage::fromData(block.mid(at)).isNull()) << "a picture at " << at;
                // For an archive the four bytes of the signature are themselves the failure, with
                // no attempt to open it; by chance they turn up about once in four thousand
                // million positions.
                EXPECT_NE(signature, QByteArray("PK\x03\x04")) << "an archive at " << at;
            }
    }
}

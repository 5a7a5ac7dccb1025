/*
 * Reads a test's TOML source and its pictures into a ContentStore and lists every fault it meets
 * in Bulgarian. The public functions differ only in where the text and the pictures come from;
 * each runs one Loader, which parses the text and goes through the [test] table and then the
 * questions. In the store, number 0 of the text lists holds what belongs to the whole test and
 * number k belongs to question k. Loading goes on after a fault, so the store may be filled with
 * incomplete data and callers have to look at faults first.
 */
#include "content/loader.h"

#include "lang/basic.h"
#include "lang/cp1251.h"
#include "lang/toml_errors.h"

#include "platform/names.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QResource>
#include <QSet>
#include <QStringDecoder>

#include <toml++/toml.h>

#include <functional>

namespace izpit {

QString ContentFault::toString() const {
    if (line <= 0) return file + QStringLiteral(": ") + message;
    return QStringLiteral("%1:%2:%3: %4").arg(file).arg(line).arg(column).arg(message);
}

namespace {

// The least number of rows in a picture flag list; loadTest makes the list longer when the
// questions need it.
constexpr int kFlagRows = 25;

// UTF-8 as it stands: QString::fromUtf8 drops a U+FEFF at the start, so that a text beginning
// with one (a BOM left inside a bank pasted together from files) lost it once saved and read.
QString fromToml(std::string_view s) {
    // A new decoder for each string, because a decoder keeps state between calls and one text must
    // not affect the next.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
}

// One Loader serves one load and writes into the caller's LoadedContent through out_. With files_
// set, pictures come from memory; with files_ null, they come from the folder dir_. The helpers
// report a fault themselves and return an empty result, so their callers carry on without
// reporting it again.
class Loader {
  public:
    Loader(QString dir, PictureCheck decode, LoadedContent& out)
        : dir_(std::move(dir)), decode_(decode), out_(out) {
        // Built from dir_, as the parameter dir has already been moved from.
        file_ = dir_ + QStringLiteral("/test.toml");
    }
    // Keeps a pointer to files and not a copy, so files has to outlive the Loader. The origin
    // serves only as the file name in faults.
    Loader(const SourceFiles& files, PictureCheck decode, LoadedContent& out)
        : decode_(decode), file_(files.origin), files_(&files), out_(out) {}

    void run() {
        const SourceText text = readSourceText(file_);
        if (!text.fault.isEmpty()) return fault(0, 0, text.fault);
        parse(text.bytes);
    }

    // A syntax error ends the load with one fault and leaves the store unfilled, since there is no
    // table to read from.
    void parse(const QByteArray& bytes) {
        toml::table root;
        try {
            root =
                toml::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                            std::string_view("test.toml"));
        } catch (const toml::parse_error& e) {
            const auto& b = e.source().begin;
            return fault(static_cast<int>(b.line), static_cast<int>(b.column),
                         bulgarianTomlError(fromToml(e.description())));
        }
        loadTest(root);
    }

  private:
    void fault(int line, int column, const QString& message) {
        out_.faults.append({file_, line, column, message});
    }
    void fault(const toml::node& node, const QString& message) {
        const auto& b = node.source().begin;
        fault(static_cast<int>(b.line), static_cast<int>(b.column), message);
    }

    // Reports keys that the table may not hold.
    void checkKeys(const toml::table& t, const QSet<QString>& allowed) {
        // An unknown key is reported at the position of its value and otherwise ignored, so a
        // misspelt optional key does not pass unnoticed.
        for (auto&& [k, v] : t) {
            const QString name = fromToml(k.str());
            if (!allowed.contains(name)) fault(v, QStringLiteral("непознат ключ \"%1\"").arg(name));
        }
    }

    // Gives nullopt both for a missing key and for a value that is not a string. An empty string
    // counts as present, so callers that treat it as nothing test for it themselves.
    std::optional<QString> text(const toml::table& t, const char* key, bool required) {
        const toml::node* n = t.get(key);
        if (!n) {
            if (required)
                fault(t, QStringLiteral("липсва ключът \"%1\"").arg(QString::fromLatin1(key)));
            return std::nullopt;
        }
        if (!n->is_string()) {
            fault(
                *n,
                QStringLiteral("\"%1\" трябва да е текст в кавички").arg(QString::fromLatin1(key)));
            return std::nullopt;
        }
        return fromToml(n->as_string()->get());
    }

    QStringList lines(const toml::table& t, const char* key, bool required) {
        const toml::node* n = t.get(key);
        QStringList out;
        if (!n) {
            if (required)
                fault(t, QStringLiteral("липсва ключът \"%1\"").arg(QString::fromLatin1(key)));
            return out;
        }
        const toml::array* a = n->as_array();
        if (!a) {
            fault(*n, QStringLiteral("\"%1\" трябва да е списък от текстове [\"...\", ...]")
                          .arg(QString::fromLatin1(key)));
            return out;
        }
        for (const toml::node& e : *a) {
            if (!e.is_string()) {
                fault(e, QStringLiteral("елементите на \"%1\" трябва да са текстове")
                             .arg(QString::fromLatin1(key)));
                // An empty text takes the place of a bad element, so the later ones keep their row
                // numbers and the count still agrees with the one declared.
                out.append(QString());
            } else {
                out.append(fromToml(e.as_string()->get()));
            }
        }
        return out;
    }

    const toml::node* nodeOf(const toml::table& t, const char* key) { return t.get(key); }

    // A strictly numeric text (weight, picture flag).
    std::optional<double> number(const toml::table& t, const char* key, const QString& value) {
        // The key has to be present, since its node is used for the position of the fault. Callers
        // make sure of this by reading the text first.
        const auto v = strictNumber(value);
        if (!v)
            fault(*nodeOf(t, key), QStringLiteral("\"%1\" трябва да е число, а е \"%2\"")
                                       .arg(QString::fromLatin1(key), value));
        return v;
    }

    // The picture's compressed bytes; the header is checked here, the whole picture only when
    // the check asks for it (the program decodes a picture when it is first shown).
    QByteArray picture(const toml::table& t, const char* key, const QString& name) {
        const toml::node& n = *nodeOf(t, key);
        // Only a bare file name is taken, so a picture cannot be fetched from outside the test's
        // folder: "../a.png" and "img/a.png" are both refused.
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') ||
            name.startsWith(u'.')) {
            fault(n,
                  QStringLiteral("името на картинката трябва да е име на файл в папката на теста"));
            return {};
        }
        const std::optional<QByteArray> found = pictureBytes(name);
        if (!found) {
            fault(n, QStringLiteral("липсва файлът на картинката \"%1\"").arg(name));
            return {};
        }
        QByteArray bytes = *found;
        // With None the bytes are returned as they are, before any look at their format.
        if (decode_ == PictureCheck::None) return bytes;
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // Has to be asked before the picture is read. The buffer carries no file name, so the
        // format comes from the content: a JPEG named "a.png" is accepted.
        const QByteArray format = reader.format();
        if (format != "jpeg" && format != "png") {
            fault(n, QStringLiteral("\"%1\" не е картинка JPEG или PNG").arg(name));
            return {};
        }
        // Decode reads the whole picture, which also finds damage after the header. The other
        // check only asks for the size, which is much cheaper for a test with many pictures.
        const bool readable =
            decode_ == PictureCheck::Decode ? !reader.read().isNull() : reader.size().isValid();
        if (!readable) {
            fault(n, QStringLiteral("картинката \"%1\" не може да бъде прочетена: %2")
                         .arg(name, reader.errorString()));
            return {};
        }
        return bytes;
    }

    // An empty optional means that there is no such picture. Pictures held in memory are used
    // alone: when files_ is set the folder is not searched.
    std::optional<QByteArray> pictureBytes(const QString& name) const {
        if (files_) {
            const QByteArray* bytes = files_->picture(name);
            return bytes ? std::optional(*bytes) : std::nullopt;
        }
        // Names compare as on the test's drives, without regard to letter case; the build
        // embeds pictures by the same rule.
        const QString path = fileIgnoringCase(dir_, name);
        if (!QFile::exists(path)) return std::nullopt;
        return fileBytes(path);
    }

    // Embedded files are used where they lie, without a copy.
    static QByteArray fileBytes(const QString& path) {
        // A path beginning with a colon is a Qt resource. fromRawData only points at its bytes, so
        // they must stay loaded while the array is in use. A compressed resource cannot be used in
        // place and goes on to QFile below, which unpacks it.
        if (path.startsWith(u':')) {
            const QResource r(path);
            if (r.isValid() && r.compressionAlgorithm() == QResource::NoCompression)
                return QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()),
                                               static_cast<qsizetype>(r.size()));
        }
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Works from the whole to the parts: identity rows, declared counts, shared texts, then the
    // questions. The counts come first because loadQuestion checks options and masks against them.
    // The mask, weight and flag lists are filled question by question and stored at the end.
    void loadTest(const toml::table& root) {
        checkKeys(root, {QStringLiteral("test"), QStringLiteral("question")});
        const toml::table* test = root["test"].as_table();
        if (!test) return fault(1, 1, QStringLiteral("липсва таблицата [test]"));
        checkKeys(*test,
                  {QStringLiteral("subject"), QStringLiteral("theme"), QStringLiteral("credit"),
                   QStringLiteral("code"), QStringLiteral("questions"), QStringLiteral("options"),
                   QStringLiteral("remarks"), QStringLiteral("introduction"),
                   QStringLiteral("literature"), QStringLiteral("material"),
                   QStringLiteral("masks_caption"), QStringLiteral("weights_caption"),
                   QStringLiteral("start_picture")});

        QStringList identity;
        // The order of the keys gives the row numbers, so it must agree with CodeRow, QuestionsRow
        // and OptionsRow. A missing key leaves an empty row, so that the later rows do not move
        // up.
        for (const char* key : {"subject", "theme", "credit", "code", "questions", "options"})
            identity.append(text(*test, key, true).value_or(QString()));
        store().setRows(ListName::List_awtori, 0, identity);

        const QString code = identity[CodeRow];
        // Checked only when it is a string; otherwise text has already reported it. The two counts
        // below follow the same rule.
        if (const toml::node* n = test->get("code"); n && n->is_string()) checkCode(*n, code);

        // 0 means not known: a bad count stays 0, and the comparisons that depend on it are
        // skipped and do not add follow-up faults.
        int questions = 0, options = 0;
        if (const toml::node* n = test->get("questions"); n && n->is_string()) {
            const double v = numericValue(identity[QuestionsRow]);
            // A value that changes when rounded is not whole: 12.5 lies within 5 to 40 but rounds
            // to 12, so it is refused. The upper bound is the number of slots in the store and not
            // the larger kMaxQuestions.
            if (v < kMinQuestions || v > kQuestionSlots || roundHalfEven(v) != v)
                fault(*n, QStringLiteral("броят въпроси трябва да е цяло число от %1 до %2")
                              .arg(kMinQuestions)
                              .arg(kQuestionSlots));
            else
                questions = static_cast<int>(v);
        }
        if (const toml::node* n = test->get("options"); n && n->is_string()) {
            const double v = numericValue(identity[OptionsRow]);
            if (v < kMinOptions || v > kMaxOptions || roundHalfEven(v) != v)
                fault(*n, QStringLiteral("броят отговори трябва да е цяло число от %1 до %2")
                              .arg(kMinOptions)
                              .arg(kMaxOptions));
            else
                options = static_cast<int>(v);
        }

        store().setRows(ListName::List_awtori, 1, lines(*test, "remarks", false));
        store().setRows(ListName::Text_wyp, 0, lines(*test, "introduction", false));
        store().setRows(ListName::Distrak, 0, lines(*test, "literature", false));
        store().setRows(ListName::Text_Opis, 0, lines(*test, "material", false));

        const toml::array* list = root["question"].as_array();
        const int given = list ? static_cast<int>(list->size()) : 0;
        if (root.get("question") && (!list || !list->is_array_of_tables()))
            fault(*root.get("question"), QStringLiteral("въпросите се записват като [[question]]"));
        // Elements count from 0, so the one at kQuestionSlots is the first too many: with 40 slots
        // the fault points at the 41st question. The count is compared only when the list fits and
        // the declared number was valid.
        if (given > kQuestionSlots)
            fault(*list->get(kQuestionSlots),
                  QStringLiteral("тестът може да има най-много %1 въпроса").arg(kQuestionSlots));
        else if (questions > 0 && given != questions)
            fault(*test->get("questions"),
                  QStringLiteral("тестът обявява %1, а са записани %2")
                      .arg(counted(questions, QStringLiteral("въпрос"), QStringLiteral("въпроса")))
                      .arg(given));

        // Row 0 is for the whole test and question k uses row k, hence the extra row. Ten
        // questions need 11 rows and get 25; thirty get 31. loadPicture writes to flags[k] and
        // relies on this length.
        const int rows = std::max(kFlagRows, std::min(given, kQuestionSlots) + 1);
        // Row 0 of both lists is a caption; each question then appends one row, which puts
        // question k in row k.
        QStringList masks(
            1, text(*test, "masks_caption", false).value_or(QStringLiteral("Верни отговори")));
        QStringList weights(
            1, text(*test, "weights_caption", false).value_or(QStringLiteral("Тежест")));
        QStringList flagsW(rows, QStringLiteral("0")), flagsO(rows, QStringLiteral("0"));
        flagsO[0] = QStringLiteral("Картини към обясненията");
        // An empty name counts as no picture, so the flag in row 0 stays "0".
        if (auto start = text(*test, "start_picture", false); start && !start->isEmpty()) {
            store().setPictureData(PictureStore::Test_GraW, 0,
                                   picture(*test, "start_picture", *start));
            flagsW[0] = QStringLiteral("1");
        }

        // k is the question number used in the store, so the list element is k - 1. Questions
        // beyond the slots were reported above and are not loaded.
        for (int k = 1; list && k <= std::min(given, kQuestionSlots); ++k) {
            const toml::table* q = list->get(static_cast<size_t>(k - 1))->as_table();
            if (!q) continue;
            loadQuestion(*q, k, options, masks, weights, flagsW, flagsO);
        }
        store().setRows(ListName::Otgowori, 0, masks);
        store().setRows(ListName::Otgowori, 1, weights);
        store().setRows(ListName::GraW_Flags, 0, flagsW);
        store().setRows(ListName::GraO_Flags, 0, flagsO);
    }

    void checkCode(const toml::node& n, const QString& code) {
        // The code names the test's files: keep it a plain file-name stem.
        bool plain = !code.isEmpty() && code.size() <= 20;
        // A character outside ASCII must also exist in Windows-1251: a Cyrillic letter passes,
        // while one that byte1251 can only give as "?" is refused. ASCII characters need just the
        // first test.
        for (QChar c : code)
            if (!(c.isLetterOrNumber() || c == u'_' || c == u'-') ||
                (c.unicode() >= 128 && byte1251(c) == '?'))
                plain = false;
        if (!plain)
            fault(n, QStringLiteral(
                         "кодът на теста трябва да е от 1 до 20 букви, цифри, \"_\" или \"-\""));
    }

    // Fills number k of the text lists and appends exactly one mask and one weight, empty when
    // missing, since a skipped row would shift the rows of all later questions. An options value
    // of 0 means that the test's own count is not known.
    void loadQuestion(const toml::table& q, int k, int options, QStringList& masks,
                      QStringList& weights, QStringList& flagsW, QStringList& flagsO) {
        checkKeys(q, {QStringLiteral("help"), QStringLiteral("text"), QStringLiteral("answer_help"),
                      QStringLiteral("options"), QStringLiteral("justification"),
                      QStringLiteral("info"), QStringLiteral("explanation"), QStringLiteral("mask"),
                      QStringLiteral("weight"), QStringLiteral("picture"),
                      QStringLiteral("explanation_picture"), QStringLiteral("picture_flag"),
                      QStringLiteral("explanation_picture_flag")});
        const QString help = text(q, "help", false).value_or(QString());
        const QString body = text(q, "text", true).value_or(QString());
        store().setRows(ListName::Text_wyp, k, {help, body});

        QStringList distrak(1, text(q, "answer_help", false).value_or(QString()));
        const QStringList opts = lines(q, "options", true);
        // Compares only when the test's count is valid and the key is present; a missing list was
        // already reported by lines.
        if (options > 0 && q.get("options") && opts.size() != options)
            fault(*q.get("options"), QStringLiteral("въпрос %1 има %2, а тестът обявява %3")
                                         .arg(k)
                                         .arg(counted(opts.size(), QStringLiteral("отговор"),
                                                      QStringLiteral("отговора")))
                                         .arg(options));
        // Row 0 is the help text, so option p lands in row p.
        distrak += opts;
        if (auto j = text(q, "justification", false)) {
            // The justification has a fixed row, so the gap after the options is filled with row
            // numbers as text. With help and four options the size is 5, and the first filler, if
            // one is needed, is "5". Without a justification no filler is added.
            while (distrak.size() < kJustificationRow)
                distrak.append(QString::number(distrak.size()));
            distrak.append(*j);
        }
        store().setRows(ListName::Distrak, k, distrak);

        QStringList opis(1, text(q, "info", false).value_or(QString()));
        opis += lines(q, "explanation", false);
        store().setRows(ListName::Text_Opis, k, opis);

        const QString mask = text(q, "mask", true).value_or(QString());
        if (q.get("mask") && q.get("mask")->is_string())
            checkMask(*q.get("mask"), mask, k, options);
        masks.append(mask);

        const QString weight = text(q, "weight", true).value_or(QString());
        // The weight is only tested to be a number; the store receives the text as written.
        if (q.get("weight") && q.get("weight")->is_string()) number(q, "weight", weight);
        weights.append(weight);

        loadPicture(q, k, "picture", "picture_flag", PictureStore::Test_GraW, flagsW);
        loadPicture(q, k, "explanation_picture", "explanation_picture_flag",
                    PictureStore::Test_GraO, flagsO);
    }

    // Position p stands for option p, so "0010000" marks the third as correct. The mask may have 6
    // or 7 characters, and the seventh is not examined. Checking ends at the first bad character,
    // so a mask gets at most one fault.
    void checkMask(const toml::node& n, const QString& mask, int k, int options) {
        // Comes first because the loop below reads six characters without testing the length
        // again.
        if (mask.size() != 6 && mask.size() != 7)
            return fault(n, QStringLiteral(
                                "маската на въпрос %1 трябва да има 7 знака (например \"0010000\")")
                                .arg(k));
        int correct = 0;
        for (int p = 1; p <= 6; ++p) {
            const QChar c = mask[p - 1];
            if (c != u'0' && c != u'1')
                return fault(
                    n, QStringLiteral("знак %1 на маската трябва да е \"0\" или \"1\"").arg(p));
            // With four options "0000100" is refused at position 5. When the option count is not
            // known this test is left out.
            if (c == u'1' && options > 0 && p > options)
                return fault(n, QStringLiteral("маската отбелязва отговор %1, а отговорите са %2")
                                    .arg(p)
                                    .arg(options));
            if (c == u'1') ++correct;
        }
        if (correct == 0)
            fault(n, QStringLiteral("маската на въпрос %1 не отбелязва верен отговор").arg(k));
    }

    // Serves both the question's picture and the one for its explanation; where and flags have to
    // belong to the same kind.
    void loadPicture(const toml::table& q, int k, const char* key, const char* flagKey,
                     PictureStore where, QStringList& flags) {
        const auto name = text(q, key, false);
        const bool has = name && !name->isEmpty();
        // The flag follows from the presence of a picture unless the file gives its own. An
        // explicit "0" next to a picture is kept, and the picture is still stored.
        QString flag = has ? QStringLiteral("1") : QStringLiteral("0");
        if (auto f = text(q, flagKey, false)) {
            flag = *f;
            const auto v = number(q, flagKey, flag);
            // A flag above 0 without a picture would announce something that is not there. A flag
            // that is not a number was already reported by number.
            if (v && *v > 0 && !has)
                fault(*q.get(flagKey),
                      QStringLiteral("въпрос %1 има знак за картинка, но няма картинка (\"%2\")")
                          .arg(k)
                          .arg(QString::fromLatin1(key)));
        }
        flags[k] = flag;
        if (has) store().setPictureData(where, k, picture(q, key, *name));
    }

    ContentStore& store() { return out_.store; }

    QString dir_;
    PictureCheck decode_;
    QString file_;
    // Null when the test is read from a folder, and then dir_ is used.
    const SourceFiles* files_ = nullptr;
    LoadedContent& out_;
};

} // namespace

// Reads dir/test.toml from the disk or from the embedded resources; a file that cannot be read
// comes back as a single fault and an empty store.
LoadedContent loadTestSource(const QString& dir, PictureCheck pictures) {
    LoadedContent out;
    Loader(dir, pictures, out).run();
    return out;
}

// For text already in memory whose pictures still lie in dir. Faults name dir/test.toml although
// that file is not opened.
LoadedContent loadTestSourceText(const QByteArray& toml, const QString& dir,
                                 PictureCheck pictures) {
    LoadedContent out;
    Loader(dir, pictures, out).parse(toml);
    return out;
}

// An exact match goes first, so two names that differ only in letter case can both be reached.
// Only then is every key compared without regard to case. The pointer leads into the map and holds
// until pictures is changed.
const QByteArray* SourceFiles::picture(const QString& name) const {
    if (auto it = pictures.constFind(name); it != pictures.cend()) return &*it;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return &*it;
    return nullptr;
}

SourceText readSourceText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("файлът не може да бъде отворен")};
    // The size is tested before reading, so a huge file is not loaded into memory first. The shift
    // by 20 turns bytes into MiB: 3145728 gives 3.
    if (f.size() > kMaxSourceBytes)
        return {{}, QStringLiteral("файлът е по-голям от %1 MiB").arg(kMaxSourceBytes >> 20)};
    // An empty fault text means success, so an empty file is read without a fault and gives empty
    // bytes.
    return {f.readAll(), {}};
}

// Needs no file access: the text and the pictures both come from files, which has to live only
// until the call returns, as the Loader ends with it.
LoadedContent loadSourceFiles(const SourceFiles& files, PictureCheck pictures) {
    LoadedContent out;
    Loader(files, pictures, out).parse(files.toml);
    return out;
}

// One line for each fault in the order found, then a line with their number and dir. The last line
// is added even without faults, so the list is never empty.
QStringList faultReport(const LoadedContent& content, const QString& dir) {
    QStringList lines;
    for (const ContentFault& f : content.faults)
        lines.append(f.toString());
    const qsizetype n = content.faults.size();
    lines.append(counted(n, QStringLiteral("грешка"), QStringLiteral("грешки")) +
                 QStringLiteral(" в ") + dir);
    return lines;
}

} // namespace izpit

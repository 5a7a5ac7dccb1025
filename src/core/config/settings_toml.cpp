/*
 * Turns the text of a settings file in TOML into a ConfigSettings, or into a list of errors with
 * line and column. parseSettingsToml parses the text first and stops at a syntax error; otherwise
 * Reader walks the root table and hands each part to its own method. Reader does not stop at a
 * wrong value but collects the errors of the whole file in one vector, so a user can correct them
 * together. The half-filled ConfigSettings is passed on only when that vector is empty.
 */
#include "config/settings_toml.h"

#include "config/settings_schema.h"
#include "lang/toml_errors.h"

#include <algorithm>
#include <toml++/toml.h>
#include <utility>

namespace izpit {

namespace {

// The length is passed on because a string_view need not end in a zero byte.
QString fromStd(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Serves one parse: errors gather in the public vector, which the caller moves out at the end. The
// read methods fill the ConfigSettings as they go, so it may hold partial or refused values once
// errors is not empty.
class Reader {
  public:
    explicit Reader(bool anyVersion) : anyVersion_(anyVersion) {}

    std::vector<SettingsDiagnostic> errors;

    // Line and column are kept at 1 or more, so a node without a known position is shown at the
    // start of the file.
    void error(const toml::source_region& at, const QString& message) {
        errors.push_back(
            {std::max(1, int(at.begin.line)), std::max(1, int(at.begin.column)), message});
    }

    void readRoot(const toml::table& root, ConfigSettings& out) {
        for (auto&& [key, node] : root) {
            const std::string_view name = key.str();
            if (name == "code") {
                // The check functions return a message for a bad text and nothing for a good one,
                // which lets readText serve code, version and the grade names alike.
                readText(node, u"code", out.code, testCodeProblem);
            } else if (name == "version") {
                // The comparison with the program's version runs only on a text that passed
                // versionProblem, so a malformed version gets one error and not two. anyVersion
                // lifts the comparison alone; the format is still checked.
                if (readText(node, u"version", out.version, versionProblem) && !anyVersion_ &&
                    out.version != QStringView(kProgramVersion))
                    error(node.source(),
                          QStringLiteral(u"версията „%1“ не е версията на програмата (%2): тестът "
                                         u"би отказал да започне с този файл (съобщение 58); "
                                         u"махнете реда version или, ако файлът е за проба, "
                                         u"добавете --any-version")
                              .arg(out.version, QStringView(kProgramVersion)));
            } else if (name == "settings") {
                if (const toml::table* t = node.as_table())
                    readSettings(*t, out);
                else
                    error(node.source(),
                          QStringLiteral(u"„settings“ трябва да е раздел със заглавие [settings]"));
            } else if (name == "grade") {
                if (const toml::array* a = node.as_array())
                    readGrades(*a, out);
                else
                    error(node.source(),
                          QStringLiteral(u"оценките се пишат в раздели със заглавие [[grade]]"));
            } else {
                // Points at the key and not at its value, because the name is what is wrong.
                error(key.source(),
                      QStringLiteral(u"непознато име „%1“ (позволени са code, version, "
                                     u"[settings] и [[grade]])")
                          .arg(fromStd(name)));
            }
        }
        // Asks whether the key is there at all; a code with a wrong type or text was already
        // reported in the loop.
        if (!root.contains("code"))
            error(root.source(),
                  QStringLiteral(u"липсва кодът на теста: добавете ред code = \"...\""));
    }

  private:
    bool anyVersion_ = false;

    using Check = std::optional<QString> (*)(const QString&);

    bool readText(const toml::node& node, std::u16string_view what, QString& out, Check check) {
        const toml::value<std::string>* s = node.as_string();
        if (!s) {
            error(node.source(),
                  QStringLiteral(u"„%1“ трябва да е текст в кавички").arg(QStringView(what)));
            return false;
        }
        // The text is stored before it is checked, so out holds it even when false is returned.
        // Callers go by the result or by errors, not by out.
        out = fromStd(s->get());
        if (const std::optional<QString> problem = check(out)) {
            error(node.source(), *problem);
            return false;
        }
        return true;
    }

    // A bad entry is reported and skipped and the rest are still read. Settings the file leaves
    // out keep the value ConfigSettings started with.
    void readSettings(const toml::table& table, ConfigSettings& out) {
        for (auto&& [key, node] : table) {
            const QString name = fromStd(key.str());
            const std::optional<int> index = settingIndex(name);
            if (!index) {
                error(key.source(), QStringLiteral(u"непозната настройка „%1“").arg(name));
                continue;
            }
            const toml::value<std::int64_t>* v = node.as_integer();
            if (!v) {
                error(node.source(),
                      QStringLiteral(u"настройката „%1“ трябва да е цяло число").arg(name));
                continue;
            }
            // Relies on settingIndex and settingAt drawing on the same fields: an index given by
            // the first must be known to the second.
            const SettingField& field = *settingAt(*index);
            // The full 64-bit number is checked before it is narrowed below. The order matters:
            // 65537 cut to 16 bits would be 1 and look like a valid on/off value.
            if (const std::optional<QString> problem = settingValueProblem(field, v->get())) {
                error(node.source(), *problem);
                continue;
            }
            out.values[std::size_t(*index)] = static_cast<std::int16_t>(v->get());
        }
    }

    void readGrades(const toml::array& grades, ConfigSettings& out) {
        // The last whole-number limit written in the file, kept across grades to check that limits
        // rise. It is empty until a first one is seen, so the first grade has nothing to be
        // compared with.
        std::optional<long long> previous;
        for (std::size_t k = 0; k < grades.size(); ++k) {
            const toml::node& node = grades[k];
            const toml::table* t = node.as_table();
            if (!t) {
                error(node.source(), QStringLiteral(u"всяка оценка трябва да е раздел [[grade]]"));
                continue;
            }
            if (k == std::size_t(kMaxGrades)) {
                error(node.source(),
                      QStringLiteral(u"записани са повече от %1 оценки").arg(kMaxGrades));
                return;
            }
            GradeEntry grade;
            // Both must become true for the grade to be kept; each is set only by a value that
            // passed its checks.
            bool haveLimit = false, haveName = false;
            for (auto&& [key, value] : *t) {
                const std::string_view name = key.str();
                if (name == "limit") {
                    const toml::value<std::int64_t>* v = value.as_integer();
                    if (!v) {
                        error(value.source(), QStringLiteral(u"„limit“ трябва да е цяло число"));
                    } else if (auto problem = gradeLimitProblem(v->get())) {
                        error(value.source(), *problem);
                    } else if (previous && v->get() <= *previous) {
                        error(value.source(),
                              QStringLiteral(u"границата %1 не е по-голяма от предишната (%2); "
                                             u"подредете оценките от най-ниската граница "
                                             u"към най-високата")
                                  .arg(v->get())
                                  .arg(*previous));
                    } else {
                        grade.limit = int(v->get());
                        haveLimit = true;
                    }
                    // Moves on even after a refused limit, so one slip gives one error. With 50,
                    // 40, 45 the 40 is refused against 50, then 45 is compared with 40 and
                    // accepted.
                    if (v) previous = v->get();
                } else if (name == "name") {
                    haveName = readText(value, u"name", grade.name, gradeNameProblem);
                } else {
                    error(key.source(), QStringLiteral(u"непознато име „%1“ в оценка (позволени "
                                                       u"са limit и name)")
                                            .arg(fromStd(name)));
                }
            }
            // Looks for the key and not at haveLimit, so a limit that is present but wrong is not
            // also called missing.
            if (!t->contains("limit")) error(t->source(), QStringLiteral(u"оценката няма „limit“"));
            if (!t->contains("name")) error(t->source(), QStringLiteral(u"оценката няма „name“"));
            if (haveLimit && haveName) out.grades.push_back(grade);
        }
    }
};

} // namespace

// The errors come either from the TOML parser, which gives up at the first one, or from Reader,
// which gives as many as it finds. The parser's message is put into Bulgarian before it is stored.
SettingsFile parseSettingsToml(const QByteArray& utf8, const QString& path, bool anyVersion) {
    SettingsFile result;
    Reader reader(anyVersion);
    const std::string_view doc(utf8.constData(), std::size_t(utf8.size()));
    toml::table root;
#if TOML_EXCEPTIONS
    // With exceptions on, toml::parse returns the table itself and throws on bad syntax; with them
    // off it returns a parse_result to be tested. Both branches have to leave the same root or the
    // same single error.
    try {
        root = toml::parse(doc, path.toStdString());
    } catch (const toml::parse_error& e) {
        reader.error(e.source(), bulgarianTomlError(fromStd(e.description())));
        result.errors = std::move(reader.errors);
        return result;
    }
#else
    toml::parse_result parsed = toml::parse(doc, path.toStdString());
    if (!parsed) {
        reader.error(parsed.error().source(),
                     bulgarianTomlError(fromStd(parsed.error().description())));
        result.errors = std::move(reader.errors);
        return result;
    }
    root = std::move(parsed).table();
#endif
    ConfigSettings settings;
    reader.readRoot(root, settings);
    result.errors = std::move(reader.errors);
    // Tables iterate in key order; report in file order.
    std::stable_sort(result.errors.begin(), result.errors.end(), [](const auto& a, const auto& b) {
        // Compares by line and then by column. The sort is stable, so errors at one position keep
        // the order they were found in: a grade lacking both keys reports limit before name.
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    });
    if (result.errors.empty()) result.settings = std::move(settings);
    return result;
}

} // namespace izpit

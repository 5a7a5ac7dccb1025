/*
 * Turns an English message of the TOML reader into a Bulgarian one by matching its wording. The
 * message is split into a scope (what was being parsed) and a reason; the reason goes through an
 * ordered list of patterns until one gives a text, and the scope becomes a phrase in front. Tables
 * supply the words for scopes, types, units and expected items, and a word missing from them makes
 * the code fall back rather than fail. A reason that no pattern can say is quoted in English, so
 * the result is not empty.
 */
#include "lang/toml_errors.h"

#include <QRegularExpression>
#include <QStringList>
#include <initializer_list>
#include <utility>

namespace izpit {

namespace {

QString quoted(const QString& text) {
    return u'„' + text + u'“';
}

// Returns an empty text for an unknown key, and each caller decides what that means:
// expectedText() gives up, nodeType() quotes the English word, bulgarianTomlError() leaves out the
// scope.
template <typename Pairs> QString lookUp(const Pairs& pairs, const QString& key) {
    // Compares whole keys with case, going through the pairs in order; the tables are short and
    // are read only when there is an error to report.
    for (const auto& [english, bulgarian] : pairs)
        if (key == QLatin1StringView(english)) return QString::fromUtf16(bulgarian);
    return {};
}

// Phrases that stand before a colon, "in the ...", for the part the reader was in. kNodeTypes
// repeats some of these keys because there the bare noun is needed.
const std::pair<const char*, const char16_t*> kScopes[] = {
    {"array", u"в списъка в [ ]"},
    {"boolean", u"в стойността true/false"},
    {"comment", u"в бележката след #"},
    {"date", u"в датата"},
    {"time", u"в часа"},
    {"date-time", u"в датата и часа"},
    {"date-time offset", u"в часовата зона"},
    {"floating-point", u"в дробното число"},
    {"hexadecimal floating-point", u"в шестнадесетичното дробно число"},
    {"binary integer", u"в двоичното число"},
    {"octal integer", u"в осмичното число"},
    {"decimal integer", u"в цялото число"},
    {"hexadecimal integer", u"в шестнадесетичното число"},
    {"inline table", u"в записа в { }"},
    {"key", u"в името"},
    {"literal string", u"в текста в апострофи"},
    {"string", u"в текста в кавички"},
    {"table header", u"в заглавието в квадратни скоби"},
    {"unicode scalar sequence", u"в поредицата \\u"},
};

// What a name was first defined as, for the messages about defining it again.
const std::pair<const char*, const char16_t*> kNodeTypes[] = {
    {"table", u"раздел"},
    {"array", u"списък"},
    {"string", u"текст"},
    {"integer", u"цяло число"},
    {"floating-point", u"дробно число"},
    {"boolean", u"стойност true/false"},
    {"date", u"дата"},
    {"time", u"час"},
    {"date-time", u"дата и час"},
};

// The words the reader puts after "expected", one alternative at a time.
const std::pair<const char*, const char16_t*> kExpected[] = {
    {"space", u"интервал"},
    {"tab", u"табулация"},
    {"whitespace", u"интервал"},
    {"hex digit", u"шестнадесетична цифра"},
    {"hexadecimal digit", u"шестнадесетична цифра"},
    {"value-terminator", u"край на стойността"},
    {"decimal digit", u"цифра"},
    {"digit", u"цифра"},
    {"expected digit", u"цифра"},
    {"exponent decimal digit", u"цифра на степента"},
    {"exponent digit", u"цифра на степента"},
    {"sign", u"знак + или -"},
    {"exponent", u"степен (e)"},
    {"4-digit year", u"година с 4 цифри"},
    {"2-digit month", u"месец с 2 цифри"},
    {"2-digit day", u"ден с 2 цифри"},
    {"2-digit hour", u"час с 2 цифри"},
    {"2-digit minute", u"минути с 2 цифри"},
    {"2-digit second", u"секунди с 2 цифри"},
    {"fractional digits", u"цифри след точката"},
    {"bare key starting character", u"име"},
    {"string delimiter", u"кавички"},
    {"a comment", u"бележка след #"},
    {"comments", u"бележка след #"},
    {"value", u"стойност"},
    {"keys", u"име"},
    {"key", u"име"},
    {"tables", u"заглавие в квадратни скоби"},
    {"comma", u"запетая"},
    {"closing ']'", u"затваряща скоба ]"},
    {"closing '}'", u"затваряща скоба }"},
    {"key-value pair", u"ред „име = стойност“"},
};

// Holds the same five words as the alternatives in the range rule of kRules; a unit added there
// needs a pair here, or its name would be missing from the sentence.
const std::pair<const char*, const char16_t*> kUnits[] = {
    {"month", u"месец"},   {"day", u"ден"},        {"hour", u"час"},
    {"minute", u"минути"}, {"second", u"секунди"},
};

// A character the reader quotes, as the teacher would call it.
QString character(const QString& c) {
    // The reader shows a line break as a backslash and a letter, so two characters are compared
    // here, not the control character itself.
    if (c == u"\\n" || c == u"\\r") return QStringLiteral(u"краят на реда");
    if (c == u"\\t") return QStringLiteral(u"табулация");
    if (c == u" ") return QStringLiteral(u"интервал");
    if (c == u"\"") return QStringLiteral(u"кавички");
    if (c == u"'") return QStringLiteral(u"апостроф");
    // Has to follow the tests for \\n, \\r and \\t, which begin with a backslash too and would
    // otherwise be called unprintable.
    if (c.startsWith(u'\\')) return QStringLiteral(u"непечатаем знак (%1)").arg(c);
    return quoted(c);
}

// Splits the list of alternatives, translates each and joins them again: "comments, keys or
// tables" becomes "бележка след #, име или заглавие в квадратни скоби". One unknown word makes the
// whole result empty, so that no sentence comes out half translated.
QString expectedText(const QString& english) {
    // Tested before the split, because it begins and ends with an apostrophe: the literal pattern
    // below would take everything between the outer two as one quoted item.
    if (english == u"'\\n' after '\\r'") return QStringLiteral(u"нов ред след знака \\r");
    // A comma separates only with a space after it, so the quoted item ',' stays whole.
    static const QRegularExpression separators(QStringLiteral(", | or "));
    QStringList items;
    for (const QString& item : english.split(separators)) {
        static const QRegularExpression literal(QStringLiteral("^'(.+)'$"));
        // A quoted item is a character or word to be typed, so it is shown as it is and not looked
        // up.
        if (const auto m = literal.match(item); m.hasMatch()) {
            items += quoted(m.captured(1));
            continue;
        }
        const QString word = lookUp(kExpected, item);
        if (word.isEmpty()) return {};
        items += word;
    }
    // Different English words can share a translation: "space" and "whitespace" both give
    // "интервал", which should be said once.
    items.removeDuplicates();
    // split() returns at least one part and each part adds an item or leaves the function, so the
    // list is not empty here.
    if (items.size() == 1) return items.front();
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(u" или ") +
           items.back();
}

// Gives the second half of the sentence, what was found instead. An empty result means an unknown
// form and makes the rule that asked decline.
QString sawText(const QString& english) {
    // The dot must match line breaks as well, as the quoted word can contain one.
    static const QRegularExpression literal(QStringLiteral("^'(.*)'$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = literal.match(english); m.hasMatch()) {
        // A word cut short by the end of the line comes with the line break in it.
        const QString c = m.captured(1);
        // Only longer texts are trimmed: a single space has to survive to be named "интервал".
        const QString what = character(c.size() > 1 ? c.trimmed() : c);
        // The end of the line takes "е" where other finds take "има". Quoted text begins with „,
        // so a word from the file that starts with "краят" is not mistaken for it.
        return what.startsWith(u"краят") ? QStringLiteral(u"а тук е ") + what
                                         : QStringLiteral(u"а тук има ") + what;
    }
    if (english == u"EOF") return QStringLiteral(u"а файлът свършва");
    if (english == u"comma") return QStringLiteral(u"а тук има запетая");
    if (english == u"closing '}' (dangling comma)")
        return QStringLiteral(u"а тук има затваряща скоба } след излишна запетая");
    // Numbers come without apostrophes and are repeated unchanged.
    static const QRegularExpression number(QStringLiteral("^-?\\d+$"));
    if (number.match(english).hasMatch()) return QStringLiteral(u"а тук има ") + english;
    return {};
}

// A type without a translation is shown in English in quotes, so the sentence around it still
// holds.
QString nodeType(const QString& english) {
    const QString t = lookUp(kNodeTypes, english);
    return t.isEmpty() ? quoted(english) : t;
}

using Match = QRegularExpressionMatch;

// One form of reason and how to say it. The lambdas capture nothing, which lets them be plain
// function pointers in a constant table. An empty answer from say means the rule declines and the
// search goes on. inText tells that the error arose inside a string.
struct Rule {
    const char* pattern;
    QString (*say)(const Match& m, bool inText);
};

// The order matters where two patterns fit one reason: the first that gives a text wins, so narrow
// patterns stand above the general ones. Parentheses that are part of the reader's words are
// escaped, and groups opened with ?: are not numbered, so the captured() indexes count only the
// plain groups.
const Rule kRules[] = {
    {"^expected a comment or whitespace, saw '(.*)'$",
     [](const Match& m, bool) -> QString {
         // Stands above the general "expected" rule, which knows both "a comment" and "whitespace"
         // and would answer first with a plain list of the two.
         return QStringLiteral(u"до края на реда може да има само интервали и бележка след #, а "
                               u"тук има ") +
                character(m.captured(1));
     }},
    {"^expected (month|day|hour|minute|second) between (\\d+) (?:and|to) (\\d+) \\(inclusive\\), "
     "saw (-?\\d+)$",
     [](const Match& m, bool) -> QString {
         // "expected month between 1 and 12 (inclusive), saw 13" becomes "очаква се месец от 1 до
         // 12, а тук има 13". All four values go into one arg() call, so none is searched for
         // placeholders.
         return QStringLiteral(u"очаква се %1 от %2 до %3, а тук има %4")
             .arg(lookUp(kUnits, m.captured(1)), m.captured(2), m.captured(3), m.captured(4));
     }},
    {"^ ?expected (.+?), saw (.*)$",
     [](const Match& m, bool) -> QString {
         // The first group is lazy and ends at the first ", saw ". "expected digit, saw 'x'"
         // becomes "очаква се цифра, а тук има „x“".
         const QString expected = expectedText(m.captured(1));
         const QString saw = sawText(m.captured(2));
         // Declines unless both halves were understood; if no later rule fits, the whole reason is
         // then quoted in English.
         if (expected.isEmpty() || saw.isEmpty()) return QString();
         return QStringLiteral(u"очаква се ") + expected + QStringLiteral(", ") + saw;
     }},
    {"^vertical tabs",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"знаците за вертикална табулация и за нова страница не може да "
                               u"служат за край на ред");
     }},
    {"^(?:unescaped )?control characters other than TAB \\(U\\+0009\\) are explicitly "
     "prohibited( in comments)?$",
     [](const Match& m, bool inText) -> QString {
         QString s = QStringLiteral(u"непечатаеми знаци (освен табулация) не са позволени");
         // An optional group that took no part in the match has length 0, so this adds the words
         // about a comment only when the reader wrote them.
         if (m.capturedLength(1)) s += QStringLiteral(u" в бележка");
         // Inside a string the likely cause is a missing closing quote, with the line break as the
         // forbidden character, so the text suggests it.
         if (inText) s += QStringLiteral(u"; може би текстът не е затворен преди края на реда");
         return s;
     }},
    {"^(?:unescaped )?unicode surrogates \\(U\\+D800 (?:to|-) U\\+DFFF\\) are explicitly "
     "prohibited( in comments)?$",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(u"знаците от U+D800 до U+DFFF не са позволени") +
                (m.capturedLength(1) ? QStringLiteral(u" в бележка") : QString());
     }},
    {"^line-ending backslashes must be the last non-whitespace character on the line$",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"обратната наклонена черта \\ в края на ред трябва да е последният "
                               u"знак на реда (след нея може да има само интервали)");
     }},
    {"^escape sequence '(.*)' is not supported",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(u"поредицата %1 не се поддържа").arg(quoted(m.captured(1)));
     }},
    {"^unknown escape sequence '(.*)'$",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(
                    u"непозната поредица %1; самата обратна наклонена черта се пише \\\\")
             .arg(quoted(m.captured(1)));
     }},
    {"^values greater than U\\+10FFFF are invalid$",
     [](const Match&, bool) -> QString { return QStringLiteral(u"няма знаци след U+10FFFF"); }},
    {"^encountered end-of-file$",
     [](const Match&, bool inText) -> QString {
         // Inside a string the end of the file means that the closing quote was not found, which
         // says more than the general text.
         return inText ? QStringLiteral(u"файлът свършва, преди текстът да е затворен")
                       : QStringLiteral(u"файлът свършва преждевременно");
     }},
    {"^underscores may only follow digits$",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"знакът _ може да стои само след цифра");
     }},
    {"^underscores must be followed by digits$",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"след знака _ трябва да има цифра");
     }},
    {"^values may not begin with underscores$",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"стойност не може да започва със знака _");
     }},
    {"^exceeds length limit of (\\d+) digits( \\(consider using exponent notation\\))?$",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(u"числото има повече от %1 цифри").arg(m.captured(1)) +
                (m.capturedLength(2) ? QStringLiteral(u"; използвайте запис със степен (e)")
                                     : QString());
     }},
    {"^leading zeroes are prohibited$",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"числото не може да започва с нула");
     }},
    {"^'(.*)' is not representable in 64 bits$",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(u"числото %1 е твърде голямо").arg(quoted(m.captured(1)));
     }},
    {"^(?:'(.*)' could not be interpreted as a value|an \\w+ error occurred while trying "
     "to interpret '(.*)' as a value)$",
     [](const Match& m, bool) -> QString {
         // Only one of the two alternatives matches and the group of the other is empty, so
         // joining them gives the text whichever form was used.
         return QStringLiteral(u"%1 не може да бъде разчетено като стойност")
             .arg(quoted(m.captured(1) + m.captured(2)));
     }},
    {"^fragment exceee?ds maximum length of (\\d+) characters$",
     [](const Match& m, bool) -> QString {
         // The pattern accepts the verb with two or three letters e in a row.
         return QStringLiteral(u"част от числото има повече от %1 знака").arg(m.captured(1));
     }},
    {"^missing exponent$",
     [](const Match&, bool) -> QString { return QStringLiteral(u"липсва степента след e"); }},
    {"^hexadecimal floating-point values are not supported",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"шестнадесетичните дробни числа не се поддържат");
     }},
    {"^fractional component exceeds maximum precision of (\\d+)$",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(u"след точката може да има най-много %1 цифри").arg(m.captured(1));
     }},
    {"^exceeded maximum nested value depth of (\\d+)",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(u"стойностите са вложени една в друга повече от %1 пъти")
             .arg(m.captured(1));
     }},
    {"^unexpected control character$",
     [](const Match&, bool) -> QString { return QStringLiteral(u"непозволен непечатаем знак"); }},
    {"^could not determine value type$",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"стойността не е разпозната: текстът се пише в кавички (\"...\"), "
                               u"а числото — само с цифри");
     }},
    {"^numeric value too long to identify type - cannot exceed (\\d+) characters$",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(u"числото има повече от %1 знака").arg(m.captured(1));
     }},
    {"^multi-line strings are prohibited in (?:dotted )?keys$",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"името не може да е текст на няколко реда");
     }},
    {"^\\[\\[array-of-table\\]\\] brackets must be contiguous",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"двойните квадратни скоби се пишат слято, без интервали: "
                               u"[[grade]], а не [ [grade] ]");
     }},
    {"^tables with blank bare keys are explicitly prohibited$",
     [](const Match&, bool) -> QString {
         return QStringLiteral(u"името в квадратните скоби е празно");
     }},
    {"^cannot insert '(.*)' into existing inline table$",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(u"%1 не може да се добави към таблица, вече затворена с }")
             .arg(quoted(m.captured(1)));
     }},
    {"^cannot redefine existing table '(.*)'$",
     [](const Match& m, bool) -> QString {
         // Must stand above the last rule, which also fits this reason and would call the name set
         // twice without showing it as a header.
         return QStringLiteral(u"заглавието [%1] е написано втори път").arg(m.captured(1));
     }},
    {"^cannot redefine existing (.+) '(.*)' as (array-of-tables|table)$",
     [](const Match& m, bool) -> QString {
         // The header is shown as it would be typed: single brackets for a table, double ones for
         // an array of tables.
         const QString header =
             m.captured(3) == u"table" ? QStringLiteral("[%1]") : QStringLiteral("[[%1]]");
         // "cannot redefine existing string 'grade' as array-of-tables" gives „grade“, "текст" and
         // [[grade]]. The header is filled in before it is passed, so its own %1 does not mix with
         // the outer ones.
         return QStringLiteral(u"%1 вече е зададено по-горе (като %2) и не може да е заглавие %3")
             .arg(quoted(m.captured(2)), nodeType(m.captured(1)), header.arg(m.captured(2)));
     }},
    {"^cannot redefine existing (.+) as dotted key-value pair$",
     [](const Match& m, bool) -> QString {
         return QStringLiteral(u"вече зададено име (%1) не може да се допълва с име с точка")
             .arg(nodeType(m.captured(1)));
     }},
    {"^cannot redefine existing (.+) '(.*)'$",
     [](const Match& m, bool) -> QString {
         // The most general of the redefinition rules, so it comes last: it takes any type
         // followed by a quoted name at the end of the reason.
         return QStringLiteral(u"%1 е зададено втори път (първия път като %2)")
             .arg(quoted(m.captured(2)), nodeType(m.captured(1)));
     }},
};

} // namespace

// "Error while parsing string: encountered end-of-file" gives the scope "string" and the reason
// "encountered end-of-file"; the result is "в текста в кавички: файлът свършва, преди текстът да е
// затворен".
QString bulgarianTomlError(const QString& description) {
    // The scope is lazy and ends at the first colon followed by a space, so later colons stay in
    // the reason. The dot matches line breaks, or a reason that quotes one would not fit.
    static const QRegularExpression shape(QStringLiteral("^Error while parsing (.+?): (.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch parts = shape.match(description);
    // A message without the usual opening is taken whole as the reason; its empty scope is in no
    // table, so no phrase is put in front.
    const QString scope = parts.hasMatch() ? parts.captured(1) : QString();
    const QString reason = parts.hasMatch() ? parts.captured(2) : description;
    const bool inText = scope == u"string" || scope == u"literal string";

    QString said;
    for (const Rule& rule : kRules) {
        // Compiled anew at each call, up to the rule that answers; the patterns are Latin-1 text.
        const QRegularExpression re(QString::fromLatin1(rule.pattern),
                                    QRegularExpression::DotMatchesEverythingOption);
        if (const QRegularExpressionMatch m = re.match(reason); m.hasMatch()) {
            said = rule.say(m, inText);
            // A rule that matched but gave nothing does not end the search.
            if (!said.isEmpty()) break;
        }
    }
    // A reader newer than these rules may say something new; keep its words rather than lose them.
    if (said.isEmpty())
        said = QStringLiteral(u"неправилен запис (според програмата за четене: %1)").arg(reason);

    const QString where = lookUp(kScopes, scope);
    return where.isEmpty() ? said : where + QStringLiteral(": ") + said;
}

} // namespace izpit

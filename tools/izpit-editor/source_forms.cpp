/*
 * Builds the controls of the two forms and keeps them in step with the document's TestSource. A
 * user's change goes through a setter into EditorDocument::edit, and refresh() carries the source
 * back into the controls, with a flag or a signal blocker keeping that write from returning as a
 * new edit. Accessors of the question's form look up the question by row_ when they run, so one
 * set of controls serves whichever question is selected. The constructors bind but do not fill, so
 * refresh() or setQuestion() has to follow. The fields_ tables map a key to the control that
 * fieldOf() returns.
 */
#include "source_forms.h"

#include "content/limits.h"
#include "picture_field.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace izpit {

// --- binding ---------------------------------------------------------------------------------

namespace {

// A text control would take Ctrl+Z for its own undo, which knows only its own typing: the
// window's undo, which knows every edit, gets the keys instead.
class UndoKeysToWindow : public QObject {
  public:
    // A text control accepts ShortcutOverride for keys it wants to handle itself, and Qt then
    // skips the shortcut. Returning true stops the event before the control can accept it, so the
    // key stays free for the window's shortcuts.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Ctrl+Y is tested by itself because the platform's own Redo keys need not include it.
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The filter holds no state, so one object serves every control passed here. It is static because
// installEventFilter() takes no ownership and the filter must exist as long as the controls
// receive events.
void passUndoKeys(QWidget* w) {
    static UndoKeysToWindow filter;
    w->installEventFilter(&filter);
}

} // namespace

// The merge key is worked out at the moment of the edit: typing in the help field while row_ is 2
// gives "q2:Помощ към въпроса", so keystrokes in one field of one question can join while those of
// another field or question have a different key.
void FieldBinder::line(QLineEdit* edit, const QString& what, Get get, Set set) {
    edit->setAccessibleName(what);
    passUndoKeys(edit);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [=, this](const QString& value) {
        if (refreshing_) return;
        doc_->edit(
            what, [&](TestSource& s) { set(s, value); }, scope_() + what);
    });
    // Enter or loss of focus ends the merged step, so later typing in the same field starts a new
    // one.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] { doc_->closeMerge(); });
    refreshers_.append([=, this] {
        const QString value = get(doc_->source());
        // setText() moves the cursor to the end. Skipping it when the text already matches lets
        // the user go on typing in the middle of a line while refreshes run.
        if (edit->text() != value) edit->setText(value);
    });
}

// Unlike textEdited of a line edit, textChanged also fires for setPlainText(), so the refreshing_
// test is what keeps a refresh from being recorded as an edit. QPlainTextEdit has no
// editingFinished, so nothing here closes the merge; setQuestion() does that when the question
// changes.
void FieldBinder::text(QPlainTextEdit* edit, const QString& what, Get get, Set set) {
    edit->setAccessibleName(what);
    // Tab goes to the next control instead of putting a tab character into the test's text.
    edit->setTabChangesFocus(true);
    edit->setUndoRedoEnabled(false);
    passUndoKeys(edit);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [=, this] {
        if (refreshing_) return;
        const QString value = edit->toPlainText();
        doc_->edit(
            what, [&](TestSource& s) { set(s, value); }, scope_() + what);
    });
    refreshers_.append([=, this] {
        const QString value = get(doc_->source());
        // setPlainText() would put the cursor back at the start, so it runs only when the source
        // really differs from the box.
        if (edit->toPlainText() != value) edit->setPlainText(value);
    });
}

// Shows a list as one text with a line per item. Empty text has to become an empty list, since
// split() would return one empty item. A newline just typed survives the round trip: "a\n" becomes
// the two items "a" and "", which join to "a\n" again.
void FieldBinder::lines(QPlainTextEdit* edit, const QString& what,
                        std::function<QStringList(const TestSource&)> get,
                        std::function<void(TestSource&, const QStringList&)> set) {
    text(
        edit, what, [get](const TestSource& s) { return get(s).join(u'\n'); },
        [set](TestSource& s, const QString& value) {
            set(s, value.isEmpty() ? QStringList() : value.split(u'\n'));
        });
}

// toggled fires for setChecked() as well as for a click, hence the refreshing_ test. No merge key
// is passed, as a tick is a complete edit by itself.
void FieldBinder::check(QCheckBox* box, const QString& what,
                        std::function<bool(const TestSource&)> get,
                        std::function<void(TestSource&, bool)> set) {
    QObject::connect(box, &QCheckBox::toggled, box, [=, this](bool on) {
        if (refreshing_) return;
        doc_->edit(what, [&](TestSource& s) { set(s, on); });
    });
    refreshers_.append([=, this] {
        const bool on = get(doc_->source());
        if (box->isChecked() != on) box->setChecked(on);
    });
}

// The flag must cover the whole loop: a refresher's write emits change signals synchronously, and
// the handlers drop them while it is set.
void FieldBinder::refresh() {
    refreshing_ = true;
    for (const auto& r : refreshers_)
        r();
    refreshing_ = false;
}

// The callbacks run when the field signals, not when it is bound, so they see the question shown
// at that time. name and flag return references into the TestSource they are given and so are
// called inside the edit. flag may be an empty function, as for the start picture, which has no
// flag. Clearing removes the name and flag but leaves the bytes in pictures.
void bindPicture(EditorDocument* doc, PictureField* field, QWidget* messages,
                 std::function<int()> question, bool explanation,
                 std::function<QString&(TestSource&)> name,
                 std::function<std::optional<QString>&(TestSource&)> flag) {
    QObject::connect(field, &PictureField::picked, field, [=](const QByteArray& bytes) {
        QString error;
        // question() gives a 0-based row, or -1 for the start picture; max() turns that -1 into 0,
        // so no negative number reaches pictureName().
        const std::optional<QString> file =
            doc->pictureName(bytes, std::max(question(), 0), explanation, &error);
        // Without a name nothing is edited: the user sees the reason and the former picture stays.
        if (!file) {
            QMessageBox::warning(messages, QStringLiteral("Картинка"), error);
            return;
        }
        // The bytes and the name that refers to them change in one edit, so one undo takes back
        // both.
        doc->edit(QStringLiteral("картинка"), [&](TestSource& s) {
            s.pictures[*file] = bytes;
            name(s) = *file;
        });
    });
    QObject::connect(field, &PictureField::cleared, field, [=] {
        doc->edit(QStringLiteral("махната картинка"), [&](TestSource& s) {
            name(s).clear();
            // A flag without its picture is a fault: it goes with it.
            if (flag) flag(s).reset();
        });
    });
}

namespace {

// The height follows the font and is fixed, so longer text scrolls inside the box: with a line
// spacing of 17 pixels, 3 lines give 17 * 3 + 12 = 63.
QPlainTextEdit* plainText(const QString& objectName, int lines) {
    auto* e = new QPlainTextEdit;
    e->setObjectName(objectName);
    e->setFixedHeight(e->fontMetrics().lineSpacing() * lines + 12);
    return e;
}

QLineEdit* lineEdit(const QString& objectName) {
    auto* e = new QLineEdit;
    e->setObjectName(objectName);
    return e;
}

} // namespace

// --- the test's page -------------------------------------------------------------------------

TestPage::TestPage(EditorDocument* doc, QWidget* parent)
    : QWidget(parent), doc_(doc), binder_(doc, [] { return QStringLiteral("test:"); }) {
    auto* form = new QFormLayout;
    // The pointer to member picks the field, so one pair of accessors fits several keys. The
    // accessors copy it, because they outlive this constructor while addLine's own references do
    // not.
    auto addLine = [&](const char* key, const QString& label, QString TestSource::*field) {
        QLineEdit* e = lineEdit(QString::fromLatin1(key));
        binder_.line(
            e, label, [field](const TestSource& s) { return s.*field; },
            [field](TestSource& s, const QString& v) { s.*field = v; });
        form->addRow(label + u':', e);
        fields_.insert(QString::fromLatin1(key), e);
    };
    addLine("subject", QStringLiteral("Предмет"), &TestSource::subject);
    addLine("theme", QStringLiteral("Тема"), &TestSource::theme);
    addLine("credit", QStringLiteral("Автор и права"), &TestSource::credit);
    addLine("code", QStringLiteral("Код на теста"), &TestSource::code);
    // Must come after addLine("code"), which puts the control in the table; the cast holds because
    // addLine makes nothing but line edits.
    static_cast<QLineEdit*>(fields_.value(QStringLiteral("code")))
        ->setToolTip(QStringLiteral("От 1 до 20 букви, цифри, „_“ или „-“: името на файловете на "
                                    "теста (КОД.CFG, КОД01.CSV)"));

    // This control does not go through the binder, so refreshing_ does not protect it; refresh()
    // blocks its signals instead. The range is set before the connection, so that a value moved
    // into the range here is not taken for an edit.
    options_ = new QSpinBox;
    options_->setObjectName(QStringLiteral("options"));
    options_->setRange(kMinOptions, kMaxOptions);
    options_->setAccessibleName(QStringLiteral("Брой отговори на всеки въпрос"));
    form->addRow(QStringLiteral("Отговори на въпрос:"), options_);
    fields_.insert(QStringLiteral("options"), options_);
    connect(options_, &QSpinBox::valueChanged, this, [this](int n) {
        // An unchanged count makes no undo step.
        if (n != doc_->source().options())
            doc_->edit(QStringLiteral("брой отговори"), [n](TestSource& s) { s.setOptions(n); });
    });
    questions_ = new QLabel;
    questions_->setObjectName(QStringLiteral("questions"));
    form->addRow(QStringLiteral("Въпроси:"), questions_);
    fields_.insert(QStringLiteral("questions"), questions_);

    // The same scheme as addLine for fields kept as lists of lines; height is the number of
    // visible lines.
    auto addLines = [&](const char* key, const QString& label, QStringList TestSource::*field,
                        int height) {
        QPlainTextEdit* e = plainText(QString::fromLatin1(key), height);
        binder_.lines(
            e, label, [field](const TestSource& s) { return s.*field; },
            [field](TestSource& s, const QStringList& v) { s.*field = v; });
        form->addRow(label + u':', e);
        fields_.insert(QString::fromLatin1(key), e);
    };
    addLines("remarks", QStringLiteral("Указания при започване"), &TestSource::remarks, 5);
    addLines("introduction", QStringLiteral("Въведение и очаквани резултати"),
             &TestSource::introduction, 4);
    addLines("literature", QStringLiteral("Литература (първият ред е заглавие)"),
             &TestSource::literature, 3);
    addLines("material", QStringLiteral("Информация за материала"), &TestSource::material, 3);

    startPicture_ = new PictureField(QStringLiteral("Картинка на началния екран"),
                                     QStringLiteral("start_picture"));
    form->addRow(QStringLiteral("Начална картинка:"), startPicture_);
    fields_.insert(QStringLiteral("start_picture"), startPicture_);
    // The start picture belongs to no question, so the row is -1, and the empty flag function
    // makes clearing touch just the name.
    bindPicture(
        doc, startPicture_, this, [] { return -1; }, false,
        [](TestSource& s) -> QString& { return s.startPicture; }, {});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
}

void TestPage::refresh() {
    binder_.refresh();
    const TestSource& s = doc_->source();
    // Without the blocker, showing the minimum for a test whose options() is 0 would write that
    // minimum into the source as an edit.
    const QSignalBlocker block(options_);
    options_->setValue(s.options() ? s.options() : kMinOptions);
    const auto n = s.questions.size();
    QString text = QString::number(n);
    // A count outside the limits is explained here, not prevented; a count equal to either limit
    // is within the range.
    if (n < kMinQuestions)
        text += QStringLiteral(": тестът трябва да има поне %1 въпроса").arg(kMinQuestions);
    else if (n > kQuestionSlots)
        text += QStringLiteral(": тестът може да има най-много %1 въпроса").arg(kQuestionSlots);
    else
        text += QStringLiteral(" (от %1 до %2)").arg(kMinQuestions).arg(kQuestionSlots);
    questions_->setText(text);
    // value() gives empty bytes when the name has no file, and does not add an entry to the
    // source.
    startPicture_->show(s.startPicture, s.pictures.value(s.startPicture));
}

// Null for a key that has no control on this page.
QWidget* TestPage::fieldOf(const QString& key) const {
    return fields_.value(key);
}

// --- the question's form ---------------------------------------------------------------------

// A row of the question's form. A field row binds one text of the question; the answers, the
// argument and the pictures are built by their own stages.
struct QuestionRow {
    // The kind decides which members are read: Text and Line use text, Lines uses lines, and the
    // last three use none, since their stages know their own fields.
    enum class Kind { Text, Line, Lines, Answers, Argument, Pictures };
    Kind kind;
    const char* key = nullptr;       // the field's key, for a fault's click
    const char16_t* what = nullptr;  // the control's name, for the undo and a screen reader
    const char16_t* label = nullptr; // before the control, when other than what
    // Must be set for Text and Line, as addField() applies it without a test; the same holds for
    // lines below with the kind Lines.
    QString SourceQuestion::*text = nullptr;
    QStringList SourceQuestion::*lines = nullptr;
    // Read for Text and Lines; a Line row has a single line and ignores it.
    int height = 0; // of a text box, in lines
    const char16_t* tip = nullptr;
};

namespace {

using Kind = QuestionRow::Kind;

// The question's form, top to bottom.
constexpr QuestionRow kQuestionRows[] = {
    {.kind = Kind::Text,
     .key = "text",
     .what = u"Текст на въпроса",
     .label = u"Въпрос",
     .text = &SourceQuestion::text,
     .height = 3},
    {.kind = Kind::Line,
     .key = "help",
     .what = u"Помощ към въпроса",
     .text = &SourceQuestion::help},
    {.kind = Kind::Answers},
    {.kind = Kind::Line,
     .key = "answer_help",
     .what = u"Помощ към отговорите",
     .text = &SourceQuestion::answerHelp},
    {.kind = Kind::Line,
     .key = "weight",
     .what = u"Тежест",
     .text = &SourceQuestion::weight,
     .tip = u"Число: колко точки носи въпросът при оценяването"},
    {.kind = Kind::Argument},
    {.kind = Kind::Line, .key = "info", .what = u"Друга информация", .text = &SourceQuestion::info},
    {.kind = Kind::Lines,
     .key = "explanation",
     .what = u"Обяснение",
     .lines = &SourceQuestion::explanation,
     .height = 4},
    {.kind = Kind::Pictures},
};

} // namespace

// The scope reads row_ at each call, so the merge key follows the question shown. It uses the
// 0-based row, while the heading shows row_ + 1.
QuestionForm::QuestionForm(EditorDocument* doc, QWidget* parent)
    : QWidget(parent), doc_(doc),
      binder_(doc, [this] { return QStringLiteral("q%1:").arg(row_); }) {
    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("questionHeading"));
    QFont f = heading_->font();
    f.setBold(true);
    heading_->setFont(f);

    auto* form = new QFormLayout;
    // Table order is the order on screen. The Answers, Argument and Pictures rows must each stay
    // in the table exactly once: refresh() uses their controls without testing for null, and a
    // second Answers row would append to the lists that are indexed by option.
    for (const QuestionRow& row : kQuestionRows) {
        switch (row.kind) {
        case Kind::Text:
        case Kind::Line:
        case Kind::Lines:
            addField(form, row);
            break;
        case Kind::Answers:
            addAnswers(form);
            break;
        case Kind::Argument:
            addArgument(form);
            break;
        case Kind::Pictures:
            addPictures(form);
            break;
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addLayout(form);
    layout->addStretch();
}

// Each control edits the question shown; with none, the form is disabled.
const SourceQuestion* QuestionForm::shownIn(const TestSource& s) const {
    // The pointer leads into s itself, so it is good only while s.questions is unchanged; callers
    // fetch it anew instead of keeping it.
    return row_ >= 0 && row_ < s.questions.size() ? &s.questions[row_] : nullptr;
}

SourceQuestion* QuestionForm::shownIn(TestSource& s) const {
    return row_ >= 0 && row_ < s.questions.size() ? &s.questions[row_] : nullptr;
}

// Binds one table row. With no question shown the getters give empty values and the setters do
// nothing, so a refresh can run in that state too.
void QuestionForm::addField(QFormLayout* form, const QuestionRow& row) {
    const QString key = QString::fromLatin1(row.key);
    const QString what = QString::fromUtf16(row.what);
    QWidget* control;
    if (row.kind == Kind::Lines) {
        const auto field = row.lines;
        QPlainTextEdit* e = plainText(key, row.height);
        binder_.lines(
            e, what,
            [this, field](const TestSource& s) {
                const SourceQuestion* q = shownIn(s);
                return q ? q->*field : QStringList();
            },
            [this, field](TestSource& s, const QStringList& v) {
                if (SourceQuestion* q = shownIn(s)) q->*field = v;
            });
        control = e;
    } else {
        // Text and Line differ in the control alone, so they share these accessors.
        const auto field = row.text;
        const FieldBinder::Get get = [this, field](const TestSource& s) {
            const SourceQuestion* q = shownIn(s);
            return q ? q->*field : QString();
        };
        const FieldBinder::Set set = [this, field](TestSource& s, const QString& v) {
            if (SourceQuestion* q = shownIn(s)) q->*field = v;
        };
        if (row.kind == Kind::Text) {
            QPlainTextEdit* e = plainText(key, row.height);
            binder_.text(e, what, get, set);
            control = e;
        } else {
            QLineEdit* e = lineEdit(key);
            binder_.line(e, what, get, set);
            control = e;
        }
    }
    if (row.tip) control->setToolTip(QString::fromUtf16(row.tip));
    // The label falls back to the control's name: the "text" row shows "Въпрос:", while "help",
    // which has no label, shows "Помощ към въпроса:".
    form->addRow(QString::fromUtf16(row.label ? row.label : row.what) + u':', control);
    fields_.insert(key, control);
}

// A row for each option: its letter, the tick of a right answer and its text.
void QuestionForm::addAnswers(QFormLayout* form) {
    auto* answers = new QGroupBox(QStringLiteral("Отговори (отметка: верен отговор)"));
    auto* grid = new QGridLayout(answers);
    // Rows for the largest option count are made once; refresh() hides the unneeded ones, so a new
    // count needs no rebuilding.
    for (int p = 1; p <= kMaxOptions; ++p)
        addAnswer(grid, p);
    tickNote_ = new QLabel;
    tickNote_->setObjectName(QStringLiteral("tickNote"));
    tickNote_->setWordWrap(true);
    // The answers take grid rows 0 to kMaxOptions - 1, so the note comes just below them, across
    // the three columns.
    grid->addWidget(tickNote_, kMaxOptions, 0, 1, 3);
    form->addRow(answers);
    // These need the lists filled by the loop above. They are the fallback for a key that comes
    // without a usable item number.
    fields_.insert(QStringLiteral("mask"), right_.first());
    fields_.insert(QStringLiteral("options"), options_.first());
}

// p counts from 1, as isRight() and setRight() are given it; the grid row and the indexes into
// options, letters_, right_ and options_ are p - 1.
void QuestionForm::addAnswer(QGridLayout* grid, int p) {
    // The letter is counted from the Cyrillic А: p = 1 gives "А." and p = 3 gives "В.".
    auto* letter = new QLabel(QString(QChar(u'А' + p - 1)) + u'.');
    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("right(%1)").arg(p));
    box->setAccessibleName(QStringLiteral("Отговор %1 е верен").arg(p));
    binder_.check(
        box, QStringLiteral("отметка за верен отговор"),
        [=, this](const TestSource& s) {
            const SourceQuestion* q = shownIn(s);
            return q && q->isRight(p);
        },
        [=, this](TestSource& s, bool on) {
            if (SourceQuestion* q = shownIn(s)) q->setRight(p, on);
        });
    auto* option = lineEdit(QStringLiteral("option(%1)").arg(p));
    binder_.line(
        option, QStringLiteral("Отговор %1").arg(p),
        [=, this](const TestSource& s) {
            const SourceQuestion* q = shownIn(s);
            // value() gives an empty string for an option that the question's list does not reach.
            return q ? q->options.value(p - 1) : QString();
        },
        [=, this](TestSource& s, const QString& v) {
            SourceQuestion* q = shownIn(s);
            if (!q) return;
            QStringList& o = q->options;
            // The list may be shorter than the rows on screen. Typing "x" into option 3 of a
            // question that has just "a" first pads it, giving "a", "", "x". Emptying an option
            // later leaves its place in the list.
            while (o.size() < p)
                o.append(QString());
            o[p - 1] = v;
        });
    grid->addWidget(letter, p - 1, 0);
    grid->addWidget(box, p - 1, 1);
    grid->addWidget(option, p - 1, 2);
    letters_.append(letter);
    right_.append(box);
    options_.append(option);
}

// Whether an argument is always asked for, and the argument's field with its first text.
void QuestionForm::addArgument(QFormLayout* form) {
    auto* always = new QCheckBox(QStringLiteral("Винаги искай обосновка на отговора"));
    always->setObjectName(QStringLiteral("alwaysArgument"));
    always->setAccessibleName(always->text());
    binder_.check(
        always, QStringLiteral("обосновка"),
        [this](const TestSource& s) {
            const SourceQuestion* q = shownIn(s);
            return q && q->alwaysArgument();
        },
        [this](TestSource& s, bool on) {
            if (SourceQuestion* q = shownIn(s)) q->setAlwaysArgument(on);
        });
    form->addRow(QString(), always);

    // The tick stands for whether the optional has a value, and the line beside it for the text
    // inside. Clearing the tick discards the text, which the document's undo can bring back.
    auto* slot = new QCheckBox(QStringLiteral("Поле за обосновка, с начален текст:"));
    slot->setObjectName(QStringLiteral("hasJustification"));
    slot->setAccessibleName(QStringLiteral("Поле за обосновка"));
    justification_ = lineEdit(QStringLiteral("justification"));
    binder_.check(
        slot, QStringLiteral("поле за обосновка"),
        [this](const TestSource& s) {
            const SourceQuestion* q = shownIn(s);
            return q && q->justification.has_value();
        },
        [this](TestSource& s, bool on) {
            SourceQuestion* q = shownIn(s);
            if (!q) return;
            if (on)
                q->justification = QStringLiteral("?");
            else
                q->justification.reset();
        });
    binder_.line(
        justification_, QStringLiteral("Начален текст на полето за обосновка"),
        [this](const TestSource& s) {
            const SourceQuestion* q = shownIn(s);
            return q ? q->justification.value_or(QString()) : QString();
        },
        [this](TestSource& s, const QString& v) {
            // Emptied text is still stored as a value, so deleting the last character does not
            // clear the tick; only the tick's own setter resets the optional.
            if (SourceQuestion* q = shownIn(s)) q->justification = v;
        });
    form->addRow(slot, justification_);
    fields_.insert(QStringLiteral("justification"), justification_);
}

void QuestionForm::addPictures(QFormLayout* form) {
    picture_ = new PictureField(QStringLiteral("Картинка към въпроса"), QStringLiteral("picture"));
    explanationPicture_ = new PictureField(QStringLiteral("Картинка към обяснението"),
                                           QStringLiteral("explanation_picture"));
    form->addRow(QStringLiteral("Картинка към въпроса:"), picture_);
    form->addRow(QStringLiteral("Картинка към обяснението:"), explanationPicture_);
    fields_.insert(QStringLiteral("picture"), picture_);
    // A flag has no control of its own, so a fault in it leads to the picture it belongs to.
    fields_.insert(QStringLiteral("picture_flag"), picture_);
    fields_.insert(QStringLiteral("explanation_picture"), explanationPicture_);
    fields_.insert(QStringLiteral("explanation_picture_flag"), explanationPicture_);
    // These accessors must return a reference and so index questions directly, without the range
    // check of shownIn(). They depend on row_ being valid, which is why refresh() disables the
    // form when no question is shown.
    bindPicture(
        doc_, picture_, this, [this] { return row_; }, false,
        [this](TestSource& s) -> QString& { return s.questions[row_].picture; },
        [this](TestSource& s) -> std::optional<QString>& { return s.questions[row_].pictureFlag; });
    bindPicture(
        doc_, explanationPicture_, this, [this] { return row_; }, true,
        [this](TestSource& s) -> QString& { return s.questions[row_].explanationPicture; },
        [this](TestSource& s) -> std::optional<QString>& {
            return s.questions[row_].explanationPictureFlag;
        });
}

const SourceQuestion* QuestionForm::current() const {
    return shownIn(doc_->source());
}

void QuestionForm::setQuestion(int row) {
    // The key alone would not separate the steps: going from row 3 to 4 and back gives "q3:"
    // again, and new typing could join the old step.
    if (row != row_) doc_->closeMerge();
    row_ = row;
    refresh();
}

// A row past the end, for example row 5 after a removal leaves 5 questions, becomes -1 and stays
// so until setQuestion() is called, even if the question returns. The binder runs before the code
// below, which sets what no binding covers.
void QuestionForm::refresh() {
    const SourceQuestion* q = current();
    if (!q) row_ = -1;
    setEnabled(q != nullptr);
    binder_.refresh();
    heading_->setText(q ? QStringLiteral("Въпрос %1").arg(row_ + 1)
                        : QStringLiteral("Няма въпрос"));
    // With options() at 0 there is no count to go by, so all rows are shown.
    const int n = doc_->source().options() ? doc_->source().options() : kMaxOptions;
    for (int p = 1; p <= kMaxOptions; ++p) {
        // A question with more texts than the test's count keeps them visible: a count of 3 and a
        // list of 4 show four rows, so the extra text can still be edited.
        const bool shown = p <= std::max(n, q ? static_cast<int>(q->options.size()) : 0);
        letters_[p - 1]->setVisible(shown);
        right_[p - 1]->setVisible(shown);
        options_[p - 1]->setVisible(shown);
    }
    // Typing here would create the justification, so the line is open only once the tick has made
    // one.
    justification_->setEnabled(q && q->justification.has_value());
    // The rest reads through q, so the form without a question is emptied and left here.
    if (!q) {
        tickNote_->clear();
        picture_->show({}, {});
        explanationPicture_->show({}, {});
        return;
    }
    const int right = q->rightCount();
    tickNote_->setText(
        right == 0 ? QStringLiteral("Отбележете поне един верен отговор.")
        : right == 1 ? QStringLiteral("Един верен отговор: ученикът избира с кръгли бутони, "
                                      "когато настройките ги искат, иначе с квадратчета.")
                     : QStringLiteral("%1 верни отговора: ученикът винаги отбелязва с квадратчета.")
                           .arg(right));
    const auto& pictures = doc_->source().pictures;
    picture_->show(q->picture, pictures.value(q->picture));
    explanationPicture_->show(q->explanationPicture, pictures.value(q->explanationPicture));
}

// item counts from 0: "options" with item 2 gives the third option's line. An item out of range
// falls back to the first option, and other keys ignore item.
QWidget* QuestionForm::fieldOf(const QString& key, int item) const {
    if (key == u"options" && item >= 0 && item < options_.size()) return options_[item];
    return fields_.value(key);
}

} // namespace izpit

/*
 * Runs the main window of a test editor around one document, doc_. The pages and the question list
 * show that document, and its changed signal leads to refresh(), which brings them all up to date.
 * The question on screen is the one form_ holds; selectQuestion() keeps the list's row equal to
 * it, and refreshing_ silences the list's signal while code moves the row. Unsaved work is copied
 * every minute and on each change of question, and the copy is dropped on a normal close.
 * Questions and file choices go through the callbacks ask, tell, chooseFolder and chooseFile.
 */
#include "editor_window.h"

#include "bank/export.h"
#include "bank/import.h"
#include "bank/paper.h"
#include "content/limits.h"
#include "content/pack.h"
#include "lang/basic.h"
#include "picture_cache.h"
#include "picture_field.h"
#include "settings_page.h"
#include "source_forms.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QSaveFile>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace izpit {

// The question list: dragging moves the selected questions through the document, so that the
// move is one step of undo like the buttons' moves.
class QuestionList : public QListWidget {
  public:
    // Called with the dragged rows, in the order the selection gives them, and the place to put
    // them. The place is counted in the list as it stands before the move, from 0 to count().
    std::function<void(QList<int> rows, int to)> moveRequested;

    QuestionList() {
        setObjectName(QStringLiteral("questionList"));
        setAccessibleName(QStringLiteral("Въпроси"));
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTextElideMode(Qt::ElideRight);
        setIconSize(QSize(32, 24));
    }

  protected:
    // The base class is not called, so the list moves no item itself. The document makes the move,
    // and the rows are rewritten when it reports the change.
    void dropEvent(QDropEvent* event) override {
        QList<int> rows;
        for (const QModelIndex& i : selectionModel()->selectedIndexes())
            rows.append(i.row());
        const QModelIndex at = indexAt(event->position().toPoint());
        // A drop on the empty space under the rows means the end of the list. A drop on the lower
        // edge of row 2 gives 3, and on its upper edge or its middle 2.
        int to = at.isValid() ? at.row() : count();
        if (at.isValid() && dropIndicatorPosition() == QAbstractItemView::BelowItem) ++to;
        // After a move the view that started the drag deletes the dragged rows. Reporting an
        // ignored action prevents that, and accepting the event still marks it as handled.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (moveRequested && !rows.isEmpty()) moveRequested(rows, to);
    }
};

namespace {

const QString kTitle = QStringLiteral("Изпит – редактор на тестове");

// The name a teacher reads for the key of a fault. A key that is not in the table is shown as it
// is, so a new one still gives a usable message.
QString fieldName(const QString& key) {
    static const QHash<QString, QString> names{
        {QStringLiteral("subject"), QStringLiteral("предмет")},
        {QStringLiteral("theme"), QStringLiteral("тема")},
        {QStringLiteral("credit"), QStringLiteral("автор")},
        {QStringLiteral("code"), QStringLiteral("код")},
        {QStringLiteral("questions"), QStringLiteral("брой въпроси")},
        {QStringLiteral("options"), QStringLiteral("отговори")},
        {QStringLiteral("start_picture"), QStringLiteral("начална картинка")},
        {QStringLiteral("text"), QStringLiteral("текст")},
        {QStringLiteral("help"), QStringLiteral("помощ")},
        {QStringLiteral("answer_help"), QStringLiteral("помощ към отговорите")},
        {QStringLiteral("mask"), QStringLiteral("верни отговори")},
        {QStringLiteral("weight"), QStringLiteral("тежест")},
        {QStringLiteral("picture"), QStringLiteral("картинка")},
        {QStringLiteral("picture_flag"), QStringLiteral("картинка")},
        {QStringLiteral("explanation_picture"), QStringLiteral("картинка към обяснението")},
        {QStringLiteral("explanation_picture_flag"), QStringLiteral("картинка към обяснението")},
        {QStringLiteral("explanation"), QStringLiteral("обяснение")},
        {QStringLiteral("justification"), QStringLiteral("обосновка")},
        {QStringLiteral("info"), QStringLiteral("друга информация")},
    };
    return names.value(key, key);
}

// Question 0 stands for the test as a whole and the others count from 1. A fault with question 3
// and key "text" reads "Въпрос 3, текст: " and then its message.
QString faultText(const EditorFault& f) {
    QString place =
        f.question == 0 ? QStringLiteral("Тест") : QStringLiteral("Въпрос %1").arg(f.question);
    if (!f.key.isEmpty()) place += QStringLiteral(", ") + fieldName(f.key);
    return place + QStringLiteral(": ") + f.message;
}

// The fault list grows to this many lines before it scrolls.
constexpr int kFaultLines = 6;

// The question's picture, small, in a blank of the icon's size: every row keeps the same column
// before its number, empty without a picture (or while it is still being read).
QIcon thumbnail(const QImage& small, QSize size, qreal ratio) {
    // The pixmap is made in device pixels and then given its ratio, so that the painter works in
    // plain units. An icon of 32 by 24 at ratio 2 has 64 by 48 pixels.
    QPixmap canvas(size * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    if (!small.isNull()) {
        // The proportions are kept and the rest of the blank is shared between the two sides. At
        // ratio 1 a square picture becomes 24 by 24 and is drawn 4 units from the left edge.
        QImage image = small.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
        const QSizeF drawn = image.deviceIndependentSize();
        QPainter painter(&canvas);
        painter.drawImage(
            QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2),
            image);
    }
    return QIcon(canvas);
}

// Shared bytes are the same without reading them; a picture is 1 MB or more.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    return a.isSharedWith(b) || a == b;
}

// An item's picture bytes (Qt::UserRole) and whether its icon shows them.
constexpr int kIconShownRole = Qt::UserRole + 1;

// The scroll area takes ownership of the widget. It also stretches it to the width of the page,
// and scroll bars appear only when the page is smaller than the form can be.
QScrollArea* scrolled(QWidget* w) {
    auto* area = new QScrollArea;
    area->setWidget(w);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

} // namespace

EditorWindow::EditorWindow(const QString& autosaveRoot, QWidget* parent)
    : QMainWindow(parent), doc_(autosaveRoot), pictures_(new PictureCache(this)) {
    setObjectName(QStringLiteral("EditorWindow"));
    // The window's questions, messages and file choices go through these four members, so whoever
    // replaces one replaces it everywhere. A cancelled choice comes back as an empty string, and
    // the callers take that as "do nothing".
    ask = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        return QMessageBox::question(this, kTitle, text, buttons);
    };
    tell = [this](const QString& text) { QMessageBox::information(this, kTitle, text); };
    chooseFolder = [this](const QString& title) {
        return QFileDialog::getExistingDirectory(this, title);
    };
    chooseFile = [this](const QString& title, const QString& filter, bool save) {
        return save ? QFileDialog::getSaveFileName(this, title, doc_.folder(), filter)
                    : QFileDialog::getOpenFileName(this, title, doc_.folder(), filter);
    };

    list_ = new QuestionList;
    // The document answers with the rows where the questions now stand, and the first of them is
    // shown. An empty answer means there is nothing to select.
    list_->moveRequested = [this](QList<int> rows, int to) {
        const QList<int> now = doc_.moveQuestions(rows, to);
        if (!now.isEmpty()) selectQuestion(now.first());
    };
    testPage_ = new TestPage(&doc_);
    form_ = new QuestionForm(&doc_);
    // The three picture fields share the window's cache with the question list, so pictures are
    // asked for in one place.
    for (PictureField* f :
         {testPage_->startPicture(), form_->picture(), form_->explanationPicture()})
        f->setCache(pictures_);
    // The signal is used without asking which picture is ready, so every row is offered its icon.
    // Rows that already show theirs return at once.
    connect(pictures_, &PictureCache::made, this, [this] {
        for (int i = 0; i < list_->count(); ++i)
            showIcon(list_->item(i));
    });
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("pages"));
    // The order of the tabs matters: showPlace(), showFault() and the question actions switch to 0
    // for the test and 1 for the question by number.
    tabs_->addTab(scrolled(testPage_), QStringLiteral("&Тест"));
    tabs_->addTab(scrolled(form_), QStringLiteral("&Въпрос"));
    settings_ = new editor::SettingsPage;
    settings_->setObjectName(QStringLiteral("settingsPage"));
    tabs_->addTab(settings_, QStringLiteral("&Настройки"));

    faults_ = new QListWidget;
    faults_->setObjectName(QStringLiteral("faultList"));
    faults_->setAccessibleName(QStringLiteral("Грешки"));
    // One line without faults: a long fault is cut short, whole in its tool tip.
    faults_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    faults_->setTextElideMode(Qt::ElideRight);
    connect(faults_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The rows of this list stand in the order of doc_.faults(), so the row is the index. The
        // upper bound matters when there are no faults: the list then holds one line of text at
        // row 0, which leads nowhere.
        const int i = faults_->row(item);
        if (i >= 0 && i < doc_.faults().size()) showFault(doc_.faults()[i]);
    });
    // A single click is passed on as an activation, so a fault opens without a double click or
    // Enter.
    connect(faults_, &QListWidget::itemClicked, faults_, &QListWidget::itemActivated);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* listLabel = new QLabel(QStringLiteral("&Въпроси:"));
    listLabel->setBuddy(list_);
    leftLayout->addWidget(listLabel);
    leftLayout->addWidget(list_);
    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(tabs_);
    split->setStretchFactor(1, 3);
    split->setSizes({300, 900});

    auto* faultPane = new QWidget;
    auto* faultLayout = new QHBoxLayout(faultPane);
    faultLayout->setContentsMargins(0, 0, 0, 0);
    auto* faultLabel = new QLabel(QStringLiteral("&Грешки:"));
    faultLabel->setBuddy(faults_);
    faultLayout->addWidget(faultLabel, 0, Qt::AlignTop);
    faultLayout->addWidget(faults_, 1);
    faultSplit_ = new QSplitter(Qt::Vertical);
    faultSplit_->setObjectName(QStringLiteral("faultSplit"));
    faultSplit_->addWidget(split);
    faultSplit_->addWidget(faultPane);
    // Neither part can be dragged down to nothing, so the faults stay in sight. The stretch
    // factors give any extra height of the window to the part above.
    faultSplit_->setChildrenCollapsible(false);
    faultSplit_->setStretchFactor(0, 1);
    faultSplit_->setStretchFactor(1, 0);
    // Only the teacher's own move emits this: from then on the fault list keeps that height.
    connect(faultSplit_, &QSplitter::splitterMoved, this, [this] { faultsMoved_ = true; });

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(faultSplit_, 1);
    setCentralWidget(central);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // While code is changing the list the form is set by that code. Without this test a
        // half-filled list would move the form and start an autosave.
        if (refreshing_) return;
        form_->setQuestion(row);
        // Moving to another question is a moment worth keeping.
        if (doc_.isModified()) autosaveOnMove();
    });
    connect(list_, &QListWidget::itemActivated, this, [this] { tabs_->setCurrentIndex(1); });

    // The order counts from here on: refresh() sets the state and text of undo_ and redo_, which
    // buildActions() creates, and selectQuestion() needs the rows that refresh() puts in the list.
    buildActions();
    connect(&doc_, &EditorDocument::changed, this, &EditorWindow::refresh);
    autosaveTimer_ = new QTimer(this);
    autosaveTimer_->setInterval(60 * 1000);
    connect(autosaveTimer_, &QTimer::timeout, this, [this] {
        // A document without unsaved changes is left alone, so an idle editor writes nothing.
        if (doc_.isModified()) autosave();
    });
    autosaveTimer_->start();
    statusBar();
    refresh();
    selectQuestion(0);
    resize(1200, 760);
}

// Creates each action once, with its menu place, its key and its handler. The handlers change doc_
// first and then select the question that the change concerns.
void EditorWindow::buildActions() {
    auto action = [this](const char* name, const QString& text, const QKeySequence& key,
                         auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        // A standard key may have no binding on a platform and then gives an empty sequence; such
        // an action has no shortcut and works from the menu alone.
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->addAction(action("actNew", QStringLiteral("&Нов тест"), QKeySequence::New, [this] {
        // A cancelled question or a failed save stops here. The autosaved copy is dropped while
        // doc_ still stands for the old test, before newTest() replaces it.
        if (!maybeSave()) return;
        doc_.discardAutosave();
        doc_.newTest();
        selectQuestion(0);
    }));
    file->addAction(action("actOpen", QStringLiteral("&Отвори..."), QKeySequence::Open, [this] {
        if (!maybeSave()) return;
        const QString folder = chooseFolder(QStringLiteral("Папка на теста"));
        if (!folder.isEmpty()) openFolder(folder);
    }));
    file->addAction(
        action("actSave", QStringLiteral("&Запиши"), QKeySequence::Save, [this] { save(); }));
    file->addAction(action("actSaveAs", QStringLiteral("Запиши &като..."), QKeySequence::SaveAs,
                           [this] { saveAs(); }));
    file->addSeparator();
    file->addAction(
        action("actQuit", QStringLiteral("&Изход"), QKeySequence::Quit, [this] { close(); }));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Редактиране"));
    // Undo and redo return the place they changed, and showPlace() brings it on screen, so the
    // teacher sees what was undone even if it is on another page.
    undo_ = action("actUndo", QStringLiteral("&Отмени"), QKeySequence::Undo,
                   [this] { showPlace(doc_.undo()); });
    redo_ = action("actRedo", QStringLiteral("&Върни"), QKeySequence::Redo,
                   [this] { showPlace(doc_.redo()); });
    // Ctrl+Y as on Windows, on every system.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // The key is added only when the system does not have it among its own, since the same key
    // twice in the list would serve no purpose.
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
    redo_->setShortcuts(redoKeys);
    edit->addAction(undo_);
    edit->addAction(redo_);

    QMenu* questions = menuBar()->addMenu(QStringLiteral("&Въпрос"));
    questions->addAction(action("actAddQuestion", QStringLiteral("&Нов въпрос"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [this] {
                                    // The new question goes in relative to the one shown, and the
                                    // row that comes back is selected before its text field takes
                                    // the focus. Typing can begin at once.
                                    selectQuestion(doc_.addQuestion(currentQuestion()));
                                    tabs_->setCurrentIndex(1);
                                    if (QWidget* w = form_->fieldOf(QStringLiteral("text"), -1))
                                        w->setFocus();
                                }));
    questions->addAction(action("actDuplicate", QStringLiteral("&Копие"),
                                QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
                                    const QList<int> made = doc_.duplicateQuestions(selectedRows());
                                    if (!made.isEmpty()) selectQuestion(made.first());
                                }));
    questions->addAction(action(
        "actDelete", QStringLiteral("&Изтрий"), QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] {
            // The row is noted first, because the removal refreshes the list. With five questions,
            // rows 3 and 4 removed and row 4 on screen, three are left and the smaller of 4 and 2
            // is selected.
            const int row = currentQuestion();
            doc_.removeQuestions(selectedRows());
            selectQuestion(std::min(row, static_cast<int>(doc_.source().questions.size()) - 1));
        }));
    questions->addAction(
        action("actMoveUp", QStringLiteral("Наго&ре"), QKeySequence(Qt::ALT | Qt::Key_Up), [this] {
            const QList<int> rows = selectedRows();
            // The rows are sorted, so the first is the topmost: if it is already at 0 there is no
            // room above. The empty test has to come first, as first() needs an element.
            if (rows.isEmpty() || rows.first() == 0) return;
            selectQuestion(doc_.moveQuestions(rows, rows.first() - 1).first());
        }));
    questions->addAction(action(
        "actMoveDown", QStringLiteral("Надол&у"), QKeySequence(Qt::ALT | Qt::Key_Down), [this] {
            const QList<int> rows = selectedRows();
            if (rows.isEmpty() || rows.last() + 1 >= doc_.source().questions.size()) return;
            // The target is counted before the questions are taken out, so moving one step down
            // needs 2. Rows 1 and 2 go to 4, in front of the old row 4, and end up at 2 and 3;
            // with 1 they would stay where they are.
            selectQuestion(doc_.moveQuestions(rows, rows.last() + 2).first());
        }));
    questions->addSeparator();
    questions->addAction(
        action("actNextQuestion", QStringLiteral("&Следващ въпрос"),
               QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] {
                   selectQuestion(std::min(currentQuestion() + 1,
                                           static_cast<int>(doc_.source().questions.size()) - 1));
               }));
    questions->addAction(action("actPreviousQuestion", QStringLiteral("&Предишен въпрос"),
                                QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                                [this] { selectQuestion(std::max(currentQuestion() - 1, 0)); }));

    QMenu* test = menuBar()->addMenu(QStringLiteral("&Тест"));
    test->addAction(action("actPreview", QStringLiteral("&Преглед"), QKeySequence(Qt::Key_F5),
                           [this] { preview(); }));
    test->addAction(action("actMakeProgram", QStringLiteral("&Направи програмата..."),
                           QKeySequence(Qt::Key_F9), [this] { makeProgram(); }));
#ifndef _WIN32
    test->addAction(
        action("actMakeWindowsProgram", QStringLiteral("Програма за &Windows..."), {}, [this] {
            // The path of the Windows program is remembered between runs and asked for again only
            // when none is stored or the file is gone. A cancelled choice stores nothing.
            QSettings remembered;
            QString base = remembered.value(QStringLiteral("windowsIzpit")).toString();
            if (base.isEmpty() || !QFileInfo::exists(base)) {
                base = chooseFile(QStringLiteral("Програмата izpit.exe за Windows"),
                                  QStringLiteral("izpit.exe (izpit.exe)"), false);
                if (base.isEmpty()) return;
                remembered.setValue(QStringLiteral("windowsIzpit"), base);
            }
            makeProgram(base);
        }));
#endif

    QToolBar* bar = addToolBar(QStringLiteral("Действия"));
    bar->setObjectName(QStringLiteral("toolbar"));
    // The toolbar shows the menu's own actions, found by object name, so both are enabled and
    // renamed together. A name here has to match one given above, since findChild() returns null
    // for any other.
    for (const char* name :
         {"actSave", "actUndo", "actRedo", "actAddQuestion", "actDuplicate", "actDelete",
          "actMoveUp", "actMoveDown", "actPreview", "actMakeProgram"})
        bar->addAction(findChild<QAction*>(QString::fromLatin1(name)));
}

int EditorWindow::currentQuestion() const {
    // The form is the one place that knows which question is on screen. The row counts from 0 and
    // is negative when there is none.
    return form_->question();
}

// Shows a question in both the form and the list. Rows outside the test are brought to the nearest
// end, so callers may pass a row that has just been removed.
void EditorWindow::selectQuestion(int row) {
    const int n = static_cast<int>(doc_.source().questions.size());
    // An empty test is handled apart because clamp() with an upper bound of -1 would have
    // undefined behaviour.
    row = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    // Read before the row is changed, so that the last step can tell a real change of question
    // from selecting the same one again. Only the first is a reason to autosave.
    const int before = list_->currentRow();
    form_->setQuestion(row);
    refreshing_ = true;
    // The selection follows: an action on the selected questions means the one shown.
    list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    refreshing_ = false;
    // Another question by a key or an action is a change of question as a click in the list is.
    if (row != before && doc_.isModified()) autosaveOnMove();
}

// Only this window's waiting repaint is delivered, not keys or clicks, so the document cannot be
// edited between the repaint and the copy.
void EditorWindow::autosaveOnMove() {
    // The question is on screen before the copy is written: the first copy of a test writes all
    // its pictures, tens of megabytes.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    autosave();
}

void EditorWindow::showPlace(const EditPlace& place) {
    if (place.test) {
        tabs_->setCurrentIndex(0);
        return;
    }
    // An undo or redo that concerns no question leaves the screen as it is.
    if (place.questions.isEmpty()) return;
    selectQuestion(place.questions.first());
    // selectQuestion() clears the selection down to one row, so the other questions of the step
    // are added after it. A row without an item is passed over.
    refreshing_ = true;
    for (int row : place.questions)
        if (QListWidgetItem* item = list_->item(row)) item->setSelected(true);
    refreshing_ = false;
    tabs_->setCurrentIndex(1);
}

// Gives the rows an action applies to, in rising order, because the selection lists them as they
// were picked and callers take first() and last() for the top and the bottom. With no selection
// the question on screen is meant; the result is empty only when there is none.
QList<int> EditorWindow::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& i : list_->selectionModel()->selectedIndexes())
        rows.append(i.row());
    if (rows.isEmpty() && currentQuestion() >= 0) rows.append(currentQuestion());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Brings every widget in line with doc_ after a change. The list goes before the form, as
// refreshList() may move the form to another question when the old one is gone.
void EditorWindow::refresh() {
    refreshList();
    refreshFaults();
    testPage_->refresh();
    form_->refresh();
    undo_->setEnabled(doc_.canUndo());
    redo_->setEnabled(doc_.canRedo());
    undo_->setText(doc_.canUndo() ? QStringLiteral("&Отмени: ") + doc_.undoText()
                                  : QStringLiteral("&Отмени"));
    redo_->setText(doc_.canRedo() ? QStringLiteral("&Върни: ") + doc_.redoText()
                                  : QStringLiteral("&Върни"));
    const QString where = doc_.folder().isEmpty() ? QStringLiteral("нов тест")
                                                  : QDir::toNativeSeparators(doc_.folder());
    // Qt shows its mark for unsaved changes where "[*]" stands, and only while setWindowModified()
    // is true.
    setWindowTitle(QStringLiteral("%1 – %2[*]").arg(kTitle, where));
    setWindowModified(doc_.isModified());
    settings_->setTestCode(doc_.source().code);
    settings_->setQuestionCount(static_cast<int>(doc_.source().questions.size()));
    // The folder for the settings is suggested only while that field is empty, so a folder already
    // there is not overwritten by the next refresh.
    if (!doc_.folder().isEmpty() && settings_->folder().isEmpty())
        settings_->setFolder(doc_.folder() + QStringLiteral("/TEST"));
}

// Rows are reused and not built anew, so the selection, the scroll position and the finished icons
// last through an edit. Items are added or removed only at the end, and each row is then compared
// with its question.
void EditorWindow::refreshList() {
    const TestSource& s = doc_.source();
    // Counts the faults of each question by its number from 1. Faults of the whole test carry 0
    // and mark no row.
    QHash<int, int> faultsOf;
    for (const EditorFault& f : doc_.faults())
        if (f.question > 0) ++faultsOf[f.question];
    refreshing_ = true;
    // The answer is not used: asking is enough to have the picture read before its field needs it.
    pictures_->find(s.pictures.value(s.startPicture));
    // The form's question is kept and not the list's row, because removing items below can move
    // the current row.
    const int keep = form_->question();
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    while (list_->count() > s.questions.size())
        delete list_->takeItem(list_->count() - 1);
    while (list_->count() < s.questions.size())
        list_->addItem(new QListWidgetItem);
    for (int i = 0; i < s.questions.size(); ++i) {
        const SourceQuestion& q = s.questions[i];
        QString start = q.text.simplified();
        // The cut text is 60 characters long with its dots: one of 75 keeps 59 and gains "…",
        // while one of exactly 60 stays whole.
        if (start.size() > 60) start = start.left(59) + u'…';
        if (start.isEmpty()) start = QStringLiteral("(без текст)");
        // What is seen and what a screen reader says are gathered apart. The picture and the
        // faults have an icon, a sign and a colour on the row, so only the spoken text needs words
        // for them.
        QStringList marks, spoken;
        if (!q.picture.isEmpty()) spoken << QStringLiteral("има картинка");
        if (q.rightCount() == 0) {
            marks << QStringLiteral("без верен отговор");
            spoken << QStringLiteral("няма верен отговор");
        }
        if (const int n = faultsOf.value(i + 1)) {
            spoken << counted(n, QStringLiteral("грешка"), QStringLiteral("грешки"));
        }
        QListWidgetItem* item = list_->item(i);
        // The mark after the number, so that the numbers stand under each other.
        const QString text =
            QStringLiteral("%1. %2%3%4")
                .arg(i + 1)
                .arg(faultsOf.value(i + 1) ? QStringLiteral("⚠ ") : QString(), start,
                     marks.isEmpty()
                         ? QString()
                         : QStringLiteral("  [") + marks.join(QStringLiteral(", ")) + u']');
        // Setting the text only when it differs spares the list a repaint of every row at each
        // edit.
        if (item->text() != text) item->setText(text);
        // The question's picture, small, marks the questions that have one.
        const QByteArray picture = s.pictures.value(q.picture);
        const QVariant shown = item->data(Qt::UserRole);
        // A new item has no stored value, so it gets its blank even when the question has no
        // picture. For an old item the icon is reset only if the bytes changed; the flag then
        // makes showIcon() look for the new one.
        if (!shown.isValid() || !sameBytes(shown.toByteArray(), picture)) {
            item->setData(Qt::UserRole, picture);
            item->setData(kIconShownRole, false);
            item->setIcon(thumbnail({}, list_->iconSize(), list_->devicePixelRatioF()));
        }
        showIcon(item);
        // The explanation's picture is read now too, before the teacher comes to it.
        pictures_->find(s.pictures.value(q.explanationPicture));
        QString name = QStringLiteral("Въпрос %1: %2").arg(i + 1).arg(start);
        if (!spoken.isEmpty()) name += QStringLiteral("; ") + spoken.join(QStringLiteral("; "));
        item->setData(Qt::AccessibleTextRole, name);
        // An empty brush gives the row back its normal colour once its faults are gone.
        item->setForeground(faultsOf.value(i + 1) ? QBrush(QColor(0xb0, 0x00, 0x20)) : QBrush());
    }
    // If the last questions were removed the row moves up to the new last one: 6 becomes 4 when
    // five are left, and -1 when none are.
    const int row = std::min(keep, static_cast<int>(s.questions.size()) - 1);
    if (list_->currentRow() != row) list_->setCurrentRow(row);
    refreshing_ = false;
    // The list's signal was silenced above, so the form has to be told here that its question no
    // longer exists.
    if (row != form_->question()) form_->setQuestion(row);
}

// Puts the picture on a row as soon as the cache has it. While the cache has nothing the flag
// stays false, and the row is tried again when the cache's made signal comes or at the next
// refresh.
void EditorWindow::showIcon(QListWidgetItem* item) {
    if (item->data(kIconShownRole).toBool()) return;
    const QByteArray picture = item->data(Qt::UserRole).toByteArray();
    // No picture means the blank icon set by refreshList() is already right, so the row is marked
    // as done and not asked about again.
    if (picture.isEmpty()) {
        item->setData(kIconShownRole, true);
        return;
    }
    if (const std::optional<SmallPicture> small = pictures_->find(picture)) {
        item->setIcon(thumbnail(small->image, list_->iconSize(), list_->devicePixelRatioF()));
        item->setData(kIconShownRole, true);
    }
}

// Fills the list in the order of doc_.faults(), which the click handler relies on. There is at
// least one row in the end, and fitFaults() measures the height of a line from it.
void EditorWindow::refreshFaults() {
    const int before = faults_->count();
    faults_->clear();
    for (const EditorFault& f : doc_.faults()) {
        faults_->addItem(faultText(f));
        faults_->item(faults_->count() - 1)->setToolTip(faultText(f));
    }
    if (doc_.faults().isEmpty()) {
        faults_->addItem(QStringLiteral("Няма грешки: от теста може да се направи програма."));
        // The line is enabled but cannot be selected, as it is a message and not a fault to go to.
        faults_->item(0)->setFlags(Qt::ItemIsEnabled);
    }
    // Each fault takes one line, so the height depends on their number alone. With the number
    // unchanged the splitter is left in peace.
    if (faults_->count() != before) fitFaults();
    statusBar()->showMessage(
        doc_.faults().isEmpty()
            ? QStringLiteral("Без грешки")
            : counted(doc_.faults().size(), QStringLiteral("грешка"), QStringLiteral("грешки")));
}

// Gives the fault list the height of its lines, between one line and kFaultLines. With lines of
// 20, a frame of 2 and ten faults it wants 122; in a total height of 600 it gets that, and in 300
// it gets only 100.
void EditorWindow::fitFaults() {
    const int line = faults_->sizeHintForRow(0);
    const int frame = 2 * faults_->frameWidth();
    faults_->setMinimumHeight(line + frame);
    // The smallest height is set above in any case. The rest is skipped once the teacher has moved
    // the splitter, so that choice outlasts new faults.
    if (faultsMoved_) return;
    const QList<int> sizes = faultSplit_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int wanted = line * std::min(static_cast<int>(faults_->count()), kFaultLines) + frame;
    // The questions and the forms keep two thirds of the window at least.
    const int height = std::max(std::min(wanted, total / 3), line + frame);
    faultSplit_->setSizes({total - height, height});
}

// Leads from a fault to the field that causes it. The page is switched first, because the scroll
// area is taken from the current tab and a field on a hidden page could not be scrolled into view.
void EditorWindow::showFault(const EditorFault& f) {
    QWidget* field = nullptr;
    if (f.question == 0) {
        tabs_->setCurrentIndex(0);
        // The number of questions has no field of its own on the test page, so that fault leads to
        // the question list.
        field = f.key == u"questions" ? static_cast<QWidget*>(list_) : testPage_->fieldOf(f.key);
    } else {
        // Faults number the questions from 1 and the list counts from 0.
        selectQuestion(f.question - 1);
        tabs_->setCurrentIndex(1);
        field = form_->fieldOf(f.key, f.item);
    }
    if (field) {
        if (auto* area = qobject_cast<QScrollArea*>(tabs_->currentWidget()))
            area->ensureWidgetVisible(field);
        field->setFocus(Qt::OtherFocusReason);
    }
}

// Replaces the test without asking about unsaved changes, so a caller with a document that may be
// modified calls maybeSave() first, as the open action does.
bool EditorWindow::openFolder(const QString& folder) {
    QString error;
    if (!doc_.open(folder, &error)) {
        tell(QStringLiteral("Тестът в %1 не може да бъде отворен.\n%2")
                 .arg(QDir::toNativeSeparators(folder), error));
        return false;
    }
    selectQuestion(0);
    // Asked after the saved test is on screen, so the teacher can see which test the question is
    // about.
    offerAutosave();
    return true;
}

// Settles a leftover copy one way or the other: Yes puts it into the document, and any other
// answer deletes it, so the same copy is not offered twice.
void EditorWindow::offerAutosave() {
    const std::optional<TestSource> copy = doc_.autosaved();
    if (!copy) return;
    if (ask(QStringLiteral("Има автоматично запазено копие на този тест, по-ново от записания "
                           "файл: редакторът не е бил затворен нормално.\nДа бъде ли "
                           "възстановено?"),
            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        doc_.restore(*copy);
    else
        doc_.discardAutosave();
}

// Returns true only when the test is on disk. A cancelled choice of folder or a failed write gives
// false, and maybeSave() and makeProgram() stop on that.
bool EditorWindow::save() {
    if (doc_.folder().isEmpty()) return saveAs();
    QString error;
    if (!doc_.save(&error)) {
        tell(error);
        return false;
    }
    // Faults do not prevent saving, so unfinished work can be kept; the teacher is only told that
    // no program can be made from it yet.
    if (doc_.hasFaults())
        statusBar()->showMessage(QStringLiteral("Записан с грешки: програма от него не се прави, "
                                                "докато не бъдат поправени"));
    return true;
}

bool EditorWindow::saveAs() {
    const QString folder = chooseFolder(QStringLiteral("Папка за теста"));
    if (folder.isEmpty()) return false;
    // Saving into the test's own folder needs no question. In another folder that already holds a
    // test, only a clear Yes goes on.
    if (QFileInfo(folder).absoluteFilePath() != doc_.folder() &&
        QFileInfo::exists(folder + QStringLiteral("/test.toml")) &&
        ask(QStringLiteral("В папката %1 вече има тест. Да бъде ли заменен?")
                .arg(QDir::toNativeSeparators(folder)),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // The place of the copy has to be read before the save, which gives the document its new
    // folder. Afterwards the old place could no longer be found from doc_.
    const QString before = doc_.autosaveFolder();
    QString error;
    if (!doc_.save(&error, folder)) {
        tell(error);
        return false;
    }
    QDir(before).removeRecursively(); // the copy of the test before it had this folder
    return true;
}

// Tells the caller whether it may let go of the present test. Choosing to save counts only if the
// save succeeds, and closing the question is the same as cancelling. Discarding changes nothing
// here; the new and close actions remove the copy themselves.
bool EditorWindow::maybeSave() {
    if (!doc_.isModified()) return true;
    switch (ask(QStringLiteral("Тестът има незаписани промени. Да бъдат ли записани?"),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)) {
    case QMessageBox::Save:
        return save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

// A failure is shown in the status bar and not in a dialog, because this runs from a timer and in
// the middle of moving between questions.
void EditorWindow::autosave() {
    if (!doc_.writeAutosave())
        statusBar()->showMessage(QStringLiteral("Автоматичното копие не може да бъде записано в %1")
                                     .arg(QDir::toNativeSeparators(doc_.autosaveFolder())));
}

// Shows the test as it is in memory, so nothing has to be saved first. The object is kept in
// preview_ after the call, and starting another preview destroys the one before it.
bool EditorWindow::preview() {
    preview_ = std::make_unique<Preview>();
    QString message;
    // Questions count from 1 here: row 4 is passed as 5, and with no question on screen -1 becomes
    // 0 and then 1.
    if (!preview_->start(doc_.source(), std::max(currentQuestion(), 0) + 1, &message)) {
        tell(QStringLiteral("Прегледът не може да започне.\n") + message);
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Прегледът започна във временна папка"));
    return true;
}

// Goes through faults, saving, the choice of a file and packing, in that order, and stops at the
// first that fails. An empty windowsBase means that the program is built on baseProgram().
bool EditorWindow::makeProgram(const QString& windowsBase) {
    if (doc_.hasFaults()) {
        tell(QStringLiteral("Тестът има %1: поправете ги и тогава направете програмата.")
                 .arg(counted(doc_.faults().size(), QStringLiteral("грешка"),
                              QStringLiteral("грешки"))));
        return false;
    }
    // Packing reads the folder on disk and not the document in memory. Without this save the
    // program would hold an older test, or there would be no folder to read.
    if ((doc_.isModified() || doc_.folder().isEmpty()) && !save()) return false;
#ifdef _WIN32
    const bool windows = true;
#else
    const bool windows = !windowsBase.isEmpty();
#endif
    const QString program =
        chooseFile(QStringLiteral("Програма с теста"),
                   windows ? QStringLiteral("Програма (*.exe)") : QString(), true);
    if (program.isEmpty()) return false;
    const PackOutcome r =
        packFolder(doc_.folder(), program, windowsBase.isEmpty() ? baseProgram() : windowsBase);
    if (!r.ok()) {
        tell(QStringLiteral("Програмата не е направена.\n") + r.problem());
        return false;
    }
    tell(QStringLiteral("Програмата е готова: %1\nКопирайте я на компютрите на учениците заедно с "
                        "настройките (КОД.CFG) в папка TEST.")
             .arg(QDir::toNativeSeparators(program)));
    return true;
}

// Adds the questions of a bank to the end of the open test. Only the document changes; writing it
// to the folder is left to the next save.
bool EditorWindow::importQuestions(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        tell(QStringLiteral("Файлът %1 не може да бъде отворен")
                 .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    ImportSettings settings;
    settings.name = QFileInfo(file).completeBaseName();
    const ImportResult r = importBank(f.readAll(), settings);
    const QString report = r.report(QFileInfo(file).fileName()).join(u'\n');
    // The document has not been touched yet at this point, so a bank with no usable question
    // leaves the test and its undo steps as they were.
    if (r.imported == 0) {
        tell(QStringLiteral("Не са внесени въпроси.\n") + report);
        return false;
    }
    // The selection goes to the row the document returns, so the added questions are on screen
    // when the report opens over them.
    selectQuestion(doc_.appendQuestions(r.source, QStringLiteral("внесени въпроси")));
    tell(QStringLiteral("Въпросите са добавени в края на теста.\n") + report);
    return true;
}

// Runs each time the window is shown, after the base class has done its part. A height the teacher
// chose is kept, as fitFaults() stops at faultsMoved_.
void EditorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Sizes set before the window had its own were spread over it by the splitter.
    fitFaults();
}

// Hidden while the document still lives: hiding takes the focus from a field, whose
// editingFinished reaches the document, and QWidget's own destructor would hide it only after
// the document is gone.
EditorWindow::~EditorWindow() {
    hide();
}

// The window closes only when the changes are saved or given up. An ignored event keeps it open.
void EditorWindow::closeEvent(QCloseEvent* event) {
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    // Removed only on this normal way out. A copy found when a test is opened therefore points to
    // an editor that ended some other way, which is what offerAutosave() tells the teacher.
    doc_.discardAutosave();
    event->accept();
}

} // namespace izpit

#pragma once
// The two forms of the editor: the test's page and the question's form. Each control edits one
// field of the source through the document (one step of undo; typing merges) and shows it
// again after every change, undo included.

#include "editing/editor_document.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QCheckBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace izpit {

class PictureField;
struct QuestionRow;

// Binds controls to fields of the source.
class FieldBinder {
  public:
    using Get = std::function<QString(const TestSource&)>;
    using Set = std::function<void(TestSource&, const QString&)>;

    FieldBinder(EditorDocument* doc, std::function<QString()> scope) : doc_(doc), scope_(scope) {}

    void line(QLineEdit* edit, const QString& what, Get get, Set set);
    void text(QPlainTextEdit* edit, const QString& what, Get get, Set set);
    void lines(QPlainTextEdit* edit, const QString& what,
               std::function<QStringList(const TestSource&)> get,
               std::function<void(TestSource&, const QStringList&)> set);
    void check(QCheckBox* box, const QString& what, std::function<bool(const TestSource&)> get,
               std::function<void(TestSource&, bool)> set);
    void refresh();

  private:
    EditorDocument* doc_;
    std::function<QString()> scope_; // part of the merge key: the question being edited
    QList<std::function<void()>> refreshers_;
    bool refreshing_ = false;
};

// A picture chosen in a field becomes a file of the test under a free name.
void bindPicture(EditorDocument* doc, PictureField* field, QWidget* messages,
                 std::function<int()> question, bool explanation,
                 std::function<QString&(TestSource&)> name,
                 std::function<std::optional<QString>&(TestSource&)> flag);

class TestPage : public QWidget {
    Q_OBJECT
  public:
    TestPage(EditorDocument* doc, QWidget* parent = nullptr);
    void refresh();
    // The control of a [test] key, for a fault's click.
    QWidget* fieldOf(const QString& key) const;
    PictureField* startPicture() const { return startPicture_; }

  private:
    EditorDocument* doc_;
    FieldBinder binder_;
    QSpinBox* options_;
    QLabel* questions_;
    PictureField* startPicture_;
    QHash<QString, QWidget*> fields_;
};

class QuestionForm : public QWidget {
    Q_OBJECT
  public:
    QuestionForm(EditorDocument* doc, QWidget* parent = nullptr);
    // The question shown (0-based), or -1 for none.
    void setQuestion(int row);
    int question() const { return row_; }
    void refresh();
    QWidget* fieldOf(const QString& key, int item) const;
    PictureField* picture() const { return picture_; }
    PictureField* explanationPicture() const { return explanationPicture_; }

  private:
    const SourceQuestion* current() const;
    // The question shown as it is in s; null when there is none.
    const SourceQuestion* shownIn(const TestSource& s) const;
    SourceQuestion* shownIn(TestSource& s) const;
    void addField(QFormLayout* form, const QuestionRow& row);
    void addAnswers(QFormLayout* form);
    void addAnswer(QGridLayout* grid, int p);
    void addArgument(QFormLayout* form);
    void addPictures(QFormLayout* form);

    EditorDocument* doc_;
    int row_ = -1;
    FieldBinder binder_;
    QLabel* heading_;
    QList<QCheckBox*> right_;
    QList<QLineEdit*> options_;
    QList<QLabel*> letters_;
    QLabel* tickNote_;
    QLineEdit* justification_;
    PictureField* picture_;
    PictureField* explanationPicture_;
    QHash<QString, QWidget*> fields_;
};

} // namespace izpit

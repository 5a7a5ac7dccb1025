#pragma once
// izpit-editor's window: the question list, the test's page, the question's form, the
// settings page and the list of faults, over one EditorDocument.

#include "editing/editor_document.h"
#include "test_programs.h"

#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>

class QAction;
class QListWidget;
class QListWidgetItem;
class QSplitter;
class QTabWidget;
class QTimer;

namespace izpit::editor {
class SettingsPage;
}

namespace izpit {

class PictureCache;
class QuestionList;
class QuestionForm;
class TestPage;
class EditorWindow : public QMainWindow {
    Q_OBJECT
  public:
    // autosaveRoot: see EditorDocument; empty for the user's data folder.
    explicit EditorWindow(const QString& autosaveRoot = {}, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Opens a test folder, offering an autosave copy left behind; false when it cannot be read.
    bool openFolder(const QString& folder);
    bool save();
    bool saveAs();

    EditorDocument& document() { return doc_; }
    int currentQuestion() const;
    void selectQuestion(int row);
    // Shows the field of a fault and gives it the focus.
    void showFault(const EditorFault& fault);

    // What the window asks; tests put their own answers.
    std::function<QString(const QString& title)> chooseFolder;
    std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons)>
        ask;
    std::function<void(const QString& text)> tell;
    // A file to open (save false) or to write (save true).
    std::function<QString(const QString& title, const QString& filter, bool save)> chooseFile;

    // Starts the program on the test as it stands, at the question shown.
    bool preview();
    // Saves, then packs the test into a program file the teacher names; windowsBase names the
    // izpit.exe to copy for a Windows program made on another system.
    bool makeProgram(const QString& windowsBase = {});
    // Questions of a bank file added at the end of the test, with the import's report.
    bool importQuestions(const QString& file);
    const Preview* lastPreview() const { return preview_.get(); }
    // The small copies of the test's pictures, made in the background after opening.
    const PictureCache& pictures() const { return *pictures_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildActions();
    void refresh();
    void refreshList();
    // The row's small copy of its picture once it is made; until then a blank of its size.
    void showIcon(QListWidgetItem* item);
    void refreshFaults();
    // The fault list as high as its lines, up to a few, until the teacher moves the splitter.
    void fitFaults();
    // Shows where an undo or a redo changed the test.
    void showPlace(const EditPlace& place);
    void offerAutosave();
    bool maybeSave();
    void autosave();
    // The copy kept at a change of question, once the question is shown.
    void autosaveOnMove();
    QList<int> selectedRows() const;

    EditorDocument doc_;
    PictureCache* pictures_;
    QuestionList* list_;
    QTabWidget* tabs_;
    TestPage* testPage_;
    QuestionForm* form_;
    editor::SettingsPage* settings_;
    QListWidget* faults_;
    QSplitter* faultSplit_;
    bool faultsMoved_ = false;
    QTimer* autosaveTimer_;
    QAction* undo_;
    QAction* redo_;
    std::unique_ptr<Preview> preview_;
    bool refreshing_ = false;
};

} // namespace izpit

#pragma once
// The settings page of izpit-editor: every setting of the test's configuration file in groups,
// the three presets, the grade scale, and writing CODE.CFG into a folder the teacher picks; and
// the lab group, which writes the lab file (LAB.TOML) into the same folder.
// Controls are named after the settings ("shuffle_questions") for tests and tools.

#include "config/settings_model.h"

#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace izpit::editor {

// The file dialogs, so that tests can answer them; empty answers mean "cancelled".
struct SettingsDialogs {
    std::function<QString(QWidget*, const QString& title, const QString& start)> folder;
    std::function<QString(QWidget*, const QString& title, const QString& start)> openFile;
};

// Qt's own file dialogs.
SettingsDialogs standardSettingsDialogs();

class SettingsPage : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsPage(QWidget* parent = nullptr);

    void setDialogs(SettingsDialogs dialogs) { dialogs_ = std::move(dialogs); }

    void setTestCode(const QString& code);
    QString testCode() const { return code_; }
    // The test's questions: the most the random preset can give each student.
    void setQuestionCount(int count);

    // The settings shown; setSettings normalizes them into the controls' ranges and keeps the
    // values of unnamed indexes as they are. A non-empty code replaces the test code.
    ConfigSettings settings() const;
    void setSettings(const ConfigSettings& settings);

    QString folder() const;
    void setFolder(const QString& folder);

    // Writes CODE.CFG into folder; *message says where, or why not, in Bulgarian.
    bool writeTo(const QString& folder, QString* message);
    // Writes the lab file into folder with the lab group's receiver, port and name. The key is
    // the one the folder's lab file already has (the lab's machines share it), else the one the
    // group holds, else a new one; after "Нов ключ" it is that new key.
    bool writeLabTo(const QString& folder, QString* message);
    // Reads a CODE.CFG into the page; the page's test code, when set, stays.
    bool openFile(const QString& path, QString* message);

    void applyTrainingPreset();
    void applyExamPreset();
    // Opens the small dialog that asks how many questions each student gets; its OK applies
    // the random preset.
    void chooseRandomPreset();
    void applyRandomPreset(int count);

  signals:
    // The teacher changed a setting: a control, a preset, a grade, a file opened.
    void changed();
    void written(const QString& path);

  private:
    struct GradeRow {
        QWidget* row = nullptr;
        QSpinBox* limit = nullptr;
        QLineEdit* name = nullptr;
    };

    QWidget* buildGroups();
    QWidget* buildGrades();
    QWidget* buildBottom();
    QWidget* buildLab();
    QWidget* control(const SettingField& field);
    void applyPreset(const ConfigSettings& preset);
    void showGrades(const std::vector<GradeEntry>& grades);
    std::vector<GradeEntry> grades() const;
    void addGrade();
    void removeGrade(int row);
    void chooseFolder();
    void chooseFile();
    void writeChosen();
    void showMessage(const QString& text, bool ok);
    void updateFileName();
    void edited();
    // The folder's lab file, when it has one, into the lab group.
    void loadLab();
    void newLabKey();
    void showLabKey();

    SettingsDialogs dialogs_;
    ConfigSettings base_; // what the controls do not show: version and unnamed indexes
    QString code_;
    int questionCount_ = -1; // none yet: the first count names the button
    QPushButton* randomButton_ = nullptr;
    bool loading_ = false;
    std::map<int, QWidget*> controls_;
    std::vector<GradeRow> gradeRows_;
    int gradeCount_ = 0;
    QPushButton* addGradeButton_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* labReceiver_ = nullptr;
    QSpinBox* labPort_ = nullptr;
    QLineEdit* labName_ = nullptr;
    QLabel* labKeyLabel_ = nullptr;
    QByteArray labKey_;      // empty until a lab file is read or a key made
    bool labKeyNew_ = false; // made with "Нов ключ" and not yet written
};

} // namespace izpit::editor

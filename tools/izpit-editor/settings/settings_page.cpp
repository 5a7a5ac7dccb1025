/*
 * Keeps a test's settings in widgets and turns them back into a ConfigSettings when they are read
 * or written. Values come in through setSettings(), which stores the normalized set in base_ and
 * fills the controls; settings() starts from base_ and lays the controls' values over it. While
 * loading_ is true, edited() stays silent, so filling the page from code does not look like the
 * teacher's change; presets and opened files emit changed() once at their end. The lab group holds
 * its own key state, is read and written separately, and does not emit changed(). The widgets must
 * be built before the first setSettings().
 */
#include "settings_page.h"

#include "content/limits.h"
#include "labfile/lab_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace izpit::editor {

namespace {

// Copies the characters into a QString of its own, so the result does not depend on how long the
// view's text lives.
QString qs(std::u16string_view text) {
    return QStringView(text).toString();
}

// The object name is how tests and tools find the button. The parent owns it, so callers may drop
// the pointer.
QPushButton* button(const QString& name, const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    // The spoken name is the caption without the mnemonic mark and the ellipsis: "&Запиши…" would
    // be announced as "Запиши". It is taken from the caption once, so a button whose text changes
    // later must set both.
    b->setAccessibleName(QString(text).remove(u'&').remove(QStringLiteral(u"…")));
    return b;
}

} // namespace

// Both dialogs return an empty string when cancelled, and the callers rely on that to leave the
// page as it was.
SettingsDialogs standardSettingsDialogs() {
    SettingsDialogs d;
    d.folder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    d.openFile = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getOpenFileName(
            parent, title, start,
            QStringLiteral(u"Настройки на тест (*.CFG *.cfg);;Всички файлове (*)"));
    };
    return d;
}

// Builds first and fills last: setSettings() needs the controls, the grade rows and the file name
// label, which come from buildGroups() and buildBottom().
SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent), dialogs_(standardSettingsDialogs()), base_(defaultSettings()) {
    setObjectName(QStringLiteral("settingsPage"));
    setAccessibleName(QStringLiteral(u"Настройки на теста"));

    auto* presets = new QHBoxLayout;
    presets->addWidget(new QLabel(QStringLiteral(u"Готови настройки:"), this));
    QPushButton* training = button(
        QStringLiteral("preset_training"), QStringLiteral(u"&Обучение"),
        QStringLiteral(u"Всички помощи, обяснения и подсказки; без ограничение на времето"), this);
    QPushButton* exam =
        button(QStringLiteral("preset_exam"), QStringLiteral(u"&Изпит"),
               QStringLiteral(u"Без помощ, обяснения и подсказки; разбъркани въпроси и отговори; "
                              u"40 минути за теста; файл с резултатите"),
               this);
    QPushButton* open =
        button(QStringLiteral("open_settings"), QStringLiteral(u"О&твори файл с настройки…"),
               QStringLiteral(u"Прочита съществуващ файл КОД.CFG, за да го "
                              u"промените"),
               this);
    // Created without caption or tip, because both depend on the number of questions;
    // setQuestionCount() supplies them.
    randomButton_ = button(QStringLiteral("preset_random"), QString(), QString(), this);
    presets->addWidget(training);
    presets->addWidget(exam);
    presets->addWidget(randomButton_);
    presets->addStretch();
    presets->addWidget(open);
    connect(training, &QPushButton::clicked, this, &SettingsPage::applyTrainingPreset);
    connect(exam, &QPushButton::clicked, this, &SettingsPage::applyExamPreset);
    connect(randomButton_, &QPushButton::clicked, this, &SettingsPage::chooseRandomPreset);
    connect(open, &QPushButton::clicked, this, &SettingsPage::chooseFile);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes through the controls, not through the area that holds them.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The widget from buildGroups() has no parent until here; the scroll area takes ownership of
    // it.
    scroll->setWidget(buildGroups());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(presets);
    layout->addWidget(scroll, 1);
    layout->addWidget(buildBottom());

    // Goes through the same path as later loads, so the controls and base_ agree from the start.
    // The count of 0 after it differs from the initial -1, which is what gives the random button
    // its first text.
    setSettings(defaultSettings());
    setQuestionCount(0);
}

// Lays out the groups of the settings model in two columns, then adds the grades on the left and
// the lab on the right. A setting added to the model gets its control here without further code.
QWidget* SettingsPage::buildGroups() {
    auto* inner = new QWidget;
    auto* columns = new QHBoxLayout(inner);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    const std::span<const SettingGroup> groups = settingGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        auto* box = new QGroupBox(qs(groups[g].title), inner);
        auto* form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        for (const SettingField& f : groups[g].fields) {
            QWidget* c = control(f);
            // A check box carries its own caption and takes the whole row; the other kinds need a
            // label beside them, which shares the control's tip.
            if (f.kind == SettingKind::OnOff) {
                form->addRow(c);
            } else {
                auto* label = new QLabel(f.labelText() + u':', box);
                label->setBuddy(c);
                label->setToolTip(c->toolTip());
                form->addRow(label, c);
            }
        }
        // The first two groups fill about as much as the other three.
        (g < 2 ? left : right)->addWidget(box);
    }
    left->addWidget(buildGrades());
    right->addWidget(buildLab());
    left->addStretch();
    right->addStretch();
    return inner;
}

// Makes the widget for one setting and registers it in controls_. It has no parent yet; adding it
// to the form gives it one. A new SettingKind needs a case here, since c is used after the switch,
// and also a branch in settings() and setSettings() if its widget is of another class.
QWidget* SettingsPage::control(const SettingField& f) {
    QWidget* c = nullptr;
    switch (f.kind) {
    case SettingKind::OnOff: {
        auto* box = new QCheckBox(f.labelText());
        connect(box, &QCheckBox::toggled, this, &SettingsPage::edited);
        c = box;
        break;
    }
    case SettingKind::Number: {
        auto* spin = new QSpinBox;
        spin->setRange(f.minimum, f.maximum);
        spin->setSuffix(qs(f.suffix));
        // Qt shows this text in place of the number when the spin box is at its minimum; an empty
        // text leaves the number visible.
        spin->setSpecialValueText(qs(f.minimumText));
        spin->setAccelerated(true);
        connect(spin, &QSpinBox::valueChanged, this, &SettingsPage::edited);
        c = spin;
        break;
    }
    case SettingKind::Choice: {
        auto* combo = new QComboBox;
        // Typing into an editable list once completed "3" to "30".
        combo->setEditable(false);
        // The setting's value travels as item data, so the order of the choices on screen is free
        // to differ from the numbers stored. Code that reads the combo must use the data, not the
        // row index.
        for (const SettingChoice& item : f.choices)
            combo->addItem(qs(item.text), item.value);
        // Connected after the items are added, because the first addItem() moves the current index
        // from -1 to 0 and would count as an edit.
        connect(combo, &QComboBox::currentIndexChanged, this, &SettingsPage::edited);
        c = combo;
        break;
    }
    }
    c->setObjectName(f.nameText());
    c->setAccessibleName(f.labelText());
    c->setToolTip(f.descriptionText());
    // Takes focus by Tab or click, but not from the mouse wheel, which is also used to scroll this
    // area.
    c->setFocusPolicy(Qt::StrongFocus);
    // The key is the setting's position in ConfigSettings::values; settings() and setSettings()
    // use it directly as the index there.
    controls_[f.index] = c;
    return c;
}

// Builds every grade row the scale can have at once. Adding or removing a grade later creates and
// destroys nothing: showGrades() only refills the rows and shows or hides them.
QWidget* SettingsPage::buildGrades() {
    auto* box = new QGroupBox(QStringLiteral(u"Оценки (най-нисък процент за всяка)"));
    box->setObjectName(QStringLiteral("grades"));
    auto* layout = new QVBoxLayout(box);
    auto* builtIn = new QLabel(QStringLiteral(u"0 % — Слаб (2.00), винаги"), box);
    builtIn->setToolTip(QStringLiteral(u"Най-ниската оценка е вградена в програмата"));
    layout->addWidget(builtIn);

    for (int k = 0; k < kMaxGrades; ++k) {
        GradeRow r;
        r.row = new QWidget(box);
        auto* line = new QHBoxLayout(r.row);
        line->setContentsMargins(0, 0, 0, 0);
        const QString number = QString::number(k + 1);
        r.limit = new QSpinBox(r.row);
        r.limit->setObjectName(QStringLiteral("grade_limit_") + number);
        // 0 to 99 is also the range that addGrade() keeps to when it proposes a limit.
        r.limit->setRange(0, 99);
        r.limit->setSuffix(QStringLiteral(" %"));
        r.limit->setAccessibleName(QStringLiteral(u"Граница на оценка %1").arg(k + 1));
        r.limit->setToolTip(QStringLiteral(u"Най-ниският процент верни отговори за оценката "
                                           u"(от 0 до 99)"));
        r.name = new QLineEdit(r.row);
        r.name->setObjectName(QStringLiteral("grade_name_") + number);
        r.name->setMaxLength(kMaxGradeName);
        r.name->setAccessibleName(QStringLiteral(u"Име на оценка %1").arg(k + 1));
        r.name->setToolTip(
            QStringLiteral(u"Името на оценката: от 3 до %1 знака").arg(kMaxGradeName));
        QPushButton* remove =
            button(QStringLiteral("grade_remove_") + number, QStringLiteral(u"Премахни"),
                   QStringLiteral(u"Премахва оценката"), r.row);
        remove->setAccessibleName(QStringLiteral(u"Премахни оценка %1").arg(k + 1));
        line->addWidget(r.limit);
        line->addWidget(r.name, 1);
        line->addWidget(remove);
        layout->addWidget(r.row);
        connect(r.limit, &QSpinBox::valueChanged, this, &SettingsPage::edited);
        // textEdited comes from typing only, not from setText(), while valueChanged above also
        // fires on setValue(); that is why showGrades() has to set loading_.
        connect(r.name, &QLineEdit::textEdited, this, &SettingsPage::edited);
        // k is the row's fixed place on the page. It stays right after removals because the grades
        // move up between rows and the rows themselves do not move.
        connect(remove, &QPushButton::clicked, this, [this, k] { removeGrade(k); });
        gradeRows_.push_back(r);
    }

    auto* buttons = new QHBoxLayout;
    addGradeButton_ = button(
        QStringLiteral("add_grade"), QStringLiteral(u"Добави оценка"),
        QStringLiteral(u"Добавя ред за още една оценка (най-много %1)").arg(kMaxGrades), box);
    QPushButton* standard =
        button(QStringLiteral("standard_grades"), QStringLiteral(u"Обичайната скала"),
               QStringLiteral(u"Среден от 50 %, Добър от 63 %, Много добър от 75 %, "
                              u"Отличен от 88 %"),
               box);
    buttons->addWidget(addGradeButton_);
    buttons->addWidget(standard);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(addGradeButton_, &QPushButton::clicked, this, &SettingsPage::addGrade);
    connect(standard, &QPushButton::clicked, this, [this] {
        // showGrades() mutes the rows while it fills them, so the whole scale is reported as one
        // change by the edited() after it.
        showGrades(standardGrades());
        edited();
    });
    return box;
}

// Makes the folder line and the status line. The status label also shows the messages of the lab
// group.
QWidget* SettingsPage::buildBottom() {
    auto* bottom = new QWidget(this);
    auto* layout = new QVBoxLayout(bottom);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral(u"&Папка:"), bottom);
    folderEdit_ = new QLineEdit(bottom);
    folderEdit_->setObjectName(QStringLiteral("folder"));
    folderEdit_->setAccessibleName(QStringLiteral(u"Папка за файла с настройки"));
    folderEdit_->setToolTip(QStringLiteral(u"Папката, в която се записва файлът с настройки; "
                                           u"тестът го търси в папка TEST"));
    folderEdit_->setPlaceholderText(QStringLiteral(u"папката TEST на теста"));
    label->setBuddy(folderEdit_);
    QPushButton* choose =
        button(QStringLiteral("choose_folder"), QStringLiteral(u"Из&бери папка…"),
               QStringLiteral(u"Избира папката, в която да се запише файлът"), bottom);
    fileName_ = new QLabel(bottom);
    fileName_->setObjectName(QStringLiteral("file_name"));
    QPushButton* write =
        button(QStringLiteral("write_settings"), QStringLiteral(u"&Запиши настройките"),
               QStringLiteral(u"Записва файла КОД.CFG в избраната папка"), bottom);
    write->setDefault(true);
    row->addWidget(label);
    row->addWidget(folderEdit_, 1);
    row->addWidget(choose);
    row->addWidget(fileName_);
    row->addWidget(write);
    layout->addLayout(row);

    status_ = new QLabel(bottom);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    connect(choose, &QPushButton::clicked, this, &SettingsPage::chooseFolder);
    // Reads the folder's lab file once typing ends, not at each character. setText() does not emit
    // editingFinished, so setFolder() calls loadLab() itself.
    connect(folderEdit_, &QLineEdit::editingFinished, this, &SettingsPage::loadLab);
    connect(write, &QPushButton::clicked, this, &SettingsPage::writeChosen);
    return bottom;
}

// None of these fields is connected to edited(): they belong to the lab file and are not part of
// what settings() returns.
QWidget* SettingsPage::buildLab() {
    auto* box = new QGroupBox(QStringLiteral(u"Лаборатория (ходът и резултатите на учителския "
                                             u"компютър)"));
    box->setObjectName(QStringLiteral("lab"));
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    labReceiver_ = new QLineEdit(box);
    labReceiver_->setPlaceholderText(QStringLiteral(u"име или IP адрес"));
    labPort_ = new QSpinBox(box);
    // Port 0 is left out, and the upper end is the largest value that fits the quint16 used when
    // the file is written.
    labPort_->setRange(1, 65535);
    labPort_->setValue(lab::kDefaultPort);
    labName_ = new QLineEdit(box);
    labName_->setPlaceholderText(QStringLiteral(u"например Кабинет 12"));
    labKeyLabel_ = new QLabel(box);
    // One row of the table feeds the object name, the spoken name, the tip and the label of a
    // field. The & in a caption works through the label's buddy and is removed for the screen
    // reader.
    const struct {
        QWidget* widget;
        const char* name;
        const char16_t* caption;
        const char16_t* tip;
    } rows[] = {
        {labReceiver_, "lab_receiver", u"&Учителски компютър",
         u"Името или IP адресът на компютъра, на който работи izpit-results --lab"},
        {labPort_, "lab_port", u"По&рт", u"Портът, на който учителският компютър приема"},
        {labName_, "lab_name", u"Име на лабораторията",
         u"Името, което учителят вижда (може да остане празно)"},
        {labKeyLabel_, "lab_key", u"Ключ",
         u"Отпечатък на ключа: еднакъв е на всички компютри от една лаборатория"},
    };
    for (const auto& r : rows) {
        const QString caption = QStringView(r.caption).toString();
        r.widget->setObjectName(QString::fromLatin1(r.name));
        r.widget->setAccessibleName(QString(caption).remove(u'&'));
        r.widget->setToolTip(QStringView(r.tip).toString());
        auto* label = new QLabel(caption + u':', box);
        label->setBuddy(r.widget);
        label->setToolTip(r.widget->toolTip());
        form->addRow(label, r.widget);
    }
    // The form keeps fields at their size hint, so without a minimum width a long host name would
    // have little room.
    labReceiver_->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
    labName_->setMinimumWidth(labReceiver_->minimumWidth());

    QPushButton* newKey = button(
        QStringLiteral("lab_new_key"), QStringLiteral(u"Нов ключ"),
        QStringLiteral(u"Прави нов ключ, който се записва със следващото записване на файла; "
                       u"тогава копирайте файла на всички компютри от лабораторията"),
        box);
    QPushButton* write =
        button(QStringLiteral("lab_write"), QStringLiteral(u"Запиши файла на &лабораторията"),
               QStringLiteral(u"Записва LAB.TOML в избраната папка: с него тестът праща хода и "
                              u"резултата си на учителския компютър"),
               box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newKey);
    buttons->addWidget(write);
    buttons->addStretch();
    form->addRow(buttons);
    connect(newKey, &QPushButton::clicked, this, &SettingsPage::newLabKey);
    // The folder is asked for only when none is set. The second test is needed because the dialog
    // may be cancelled, which leaves the folder empty and writes nothing.
    connect(write, &QPushButton::clicked, this, [this] {
        if (folder().isEmpty()) chooseFolder();
        if (!folder().isEmpty()) writeLabTo(folder(), nullptr);
    });
    // Needs labKeyLabel_, so it comes after the fields are made.
    showLabKey();
    return box;
}

// Does not emit changed(): the code comes from the caller and is not an edit on this page.
void SettingsPage::setTestCode(const QString& code) {
    code_ = code;
    updateFileName();
}

void SettingsPage::setQuestionCount(int count) {
    // questionCount_ starts at -1, so a first call with 0 still gets past this test and names the
    // button.
    if (count == questionCount_) return;
    questionCount_ = count;
    // With 120 questions the button reads "Случайни N от 120 въпроса…"; with 0 the letter M stands
    // for the unknown number.
    const QString of =
        count > 0 ? QStringLiteral(u"%1 въпроса").arg(count) : QStringLiteral(u"M въпроса");
    randomButton_->setText(QStringLiteral(u"&Случайни N от ") + of + u'…');
    randomButton_->setAccessibleName(QStringLiteral(u"Случайни N от ") + of);
    // The program never asks fewer questions than this.
    randomButton_->setEnabled(count >= kMinQuestions);
    randomButton_->setToolTip(
        count >= kMinQuestions
            ? QStringLiteral(u"Всеки ученик получава N случайни въпроса от %1 в теста; без "
                             u"връщане назад и без помощ; тестът свършва след N-тия въпрос")
                  .arg(count)
            : QStringLiteral(u"Тестът трябва да има поне %1 въпроса").arg(kMinQuestions));
}

ConfigSettings SettingsPage::settings() const {
    // Starting from base_ carries through the version and the values that have no control, so
    // opening a file and writing it again does not lose them.
    ConfigSettings s = base_;
    s.code = code_;
    for (const auto& [index, c] : controls_) {
        int v = 0;
        if (auto* box = qobject_cast<QCheckBox*>(c))
            v = box->isChecked() ? 1 : 0;
        else if (auto* spin = qobject_cast<QSpinBox*>(c))
            v = spin->value();
        else if (auto* combo = qobject_cast<QComboBox*>(c))
            v = combo->currentData().toInt();
        s.values[std::size_t(index)] = static_cast<std::int16_t>(v);
    }
    s.grades = grades();
    return s;
}

// Fills the page without emitting changed(); a caller acting for the teacher emits it afterwards.
// Controls are set from the normalized values, not from the argument.
void SettingsPage::setSettings(const ConfigSettings& settings) {
    loading_ = true;
    base_ = normalized(settings);
    // An empty code means "keep the present one", so settings without a code can be shown without
    // losing the test's code.
    if (!settings.code.isEmpty()) code_ = settings.code;
    for (const auto& [index, c] : controls_) {
        const int v = base_.values[std::size_t(index)];
        if (auto* box = qobject_cast<QCheckBox*>(c))
            box->setChecked(v != 0);
        else if (auto* spin = qobject_cast<QSpinBox*>(c))
            spin->setValue(v);
        else if (auto* combo = qobject_cast<QComboBox*>(c))
            combo->setCurrentIndex(combo->findData(v));
    }
    // Runs while loading_ is still true; showGrades() puts back the value it found, so the muting
    // lasts to the end of this method.
    showGrades(settings.grades);
    updateFileName();
    loading_ = false;
}

QString SettingsPage::folder() const {
    return folderEdit_->text();
}

// The folder is kept in the field in native form; code that passes it to file functions converts
// the separators back.
void SettingsPage::setFolder(const QString& folder) {
    folderEdit_->setText(QDir::toNativeSeparators(folder));
    loadLab();
}

void SettingsPage::loadLab() {
    const QString path = lab::findLabFile(QDir::fromNativeSeparators(folder()));
    // A folder without a lab file leaves the group as it stands, so a receiver already typed can
    // be written into a newly chosen folder. A file that can't be read also leaves the fields, but
    // shows its error.
    if (path.isEmpty()) return;
    const lab::LabFileRead read = lab::readLabFile(path);
    if (!read.lab) {
        showMessage(read.error, false);
        return;
    }
    labReceiver_->setText(read.lab->receiver);
    labPort_->setValue(read.lab->port);
    labName_->setText(read.lab->name);
    // The file's key replaces the one held, and a new key not yet written is dropped with it.
    labKey_ = read.lab->key;
    labKeyNew_ = false;
    showLabKey();
}

void SettingsPage::newLabKey() {
    // newLab() is called just for the key it makes; the empty receiver and the default port given
    // here are thrown away.
    labKey_ = lab::newLab(QString(), lab::kDefaultPort).key;
    labKeyNew_ = true;
    showLabKey();
}

// Has three states: no key yet, a new key not yet written, and a key as it is in the file. Only
// the fingerprint is shown, never the key itself. Call it after each change of labKey_ or
// labKeyNew_.
void SettingsPage::showLabKey() {
    labKeyLabel_->setText(
        labKey_.isEmpty() ? QStringLiteral(u"нов, прави се при записване")
        : labKeyNew_
            ? QStringLiteral(u"%1 (нов, още не е записан)").arg(lab::keyFingerprint(labKey_))
            : lab::keyFingerprint(labKey_));
}

// The first problem found is the one reported, and with a problem nothing is written. message may
// be null; the text goes to the status line either way.
bool SettingsPage::writeLabTo(const QString& folderText, QString* message) {
    const QString dir = QDir::fromNativeSeparators(folderText);
    const QString receiver = labReceiver_->text().trimmed();
    QString problem = lab::receiverProblem(receiver);
    if (problem.isEmpty() && !QFileInfo(dir).isDir())
        problem = QStringLiteral(u"Няма папка %1: изберете папката TEST на теста.")
                      .arg(QDir::toNativeSeparators(dir));
    const QString existing = lab::findLabFile(dir);
    // The lab's machines share the key of the file already there; only "Нов ключ" changes it.
    if (!labKeyNew_ && !existing.isEmpty()) {
        if (const lab::LabFileRead old = lab::readLabFile(existing); old.lab)
            labKey_ = old.lab->key;
    }
    // newLab() brings a key of its own. It stays only when the group holds none, which is how the
    // first file of a lab gets its key; otherwise labKey_ replaces it below.
    lab::LabFile labFile = lab::newLab(receiver, quint16(labPort_->value()), labName_->text());
    // Worked out before labKey_ and labKeyNew_ are updated below, because afterwards both would
    // say the key is an old one. It decides whether the message asks to copy the file to the other
    // machines.
    const bool fresh = labKey_.isEmpty() || labKeyNew_;
    if (!labKey_.isEmpty()) labFile.key = labKey_;
    // An existing file is overwritten at the path where it was found, so the folder does not get a
    // second one.
    const QString path =
        existing.isEmpty() ? QDir(dir).filePath(QString::fromUtf16(lab::kLabFileName)) : existing;
    if (problem.isEmpty()) {
        const QByteArray bytes = lab::writeLabFile(labFile);
        // QSaveFile writes to a temporary file and puts it in place at commit(). If opening,
        // writing or committing fails, the chain stops there and the earlier lab file remains.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            problem = QStringLiteral(u"Файлът %1 не може да бъде записан: %2.")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    if (problem.isEmpty()) {
        // The key counts as written only after success. After a failed write labKeyNew_ stays set,
        // so the next try still uses the new key and not the one in the folder's file.
        labKey_ = labFile.key;
        labKeyNew_ = false;
        showLabKey();
    }
    const QString text =
        !problem.isEmpty()
            ? problem
            : QStringLiteral(u"Записан е файлът на лабораторията %1, ключ %2.%3")
                  .arg(QDir::toNativeSeparators(path), lab::keyFingerprint(labFile.key),
                       fresh ? QStringLiteral(u" Ключът е нов: копирайте файла в "
                                              u"папката TEST на всеки компютър от "
                                              u"лабораторията и на учителския.")
                             : QString());
    showMessage(text, problem.isEmpty());
    if (message) *message = text;
    return problem.isEmpty();
}

// Writes what settings() returns now. On failure the grade rows keep the order they were typed in
// and written() is not emitted; the message is shown in both cases.
bool SettingsPage::writeTo(const QString& folder, QString* message) {
    const WrittenSettings w = writeSettingsFile(settings(), QDir::fromNativeSeparators(folder));
    if (w.ok) {
        // The file holds the grades in order; the page shows them so.
        loading_ = true;
        showGrades(sortedGrades(grades()));
        loading_ = false;
    }
    showMessage(w.message, w.ok);
    if (message) *message = w.message;
    if (w.ok) emit written(w.path);
    return w.ok;
}

// A file that can't be read changes nothing but the status line. Otherwise its values replace
// those on the page, including the grades.
bool SettingsPage::openFile(const QString& path, QString* message) {
    const LoadedSettings loaded = readSettingsFile(path);
    if (message) *message = loaded.message;
    showMessage(loaded.message, loaded.settings.has_value());
    if (!loaded.settings) return false;
    ConfigSettings s = *loaded.settings;
    const QString fileCode = s.code;
    // The file's own version is not kept: a later write uses the default version of
    // ConfigSettings.
    s.version = ConfigSettings().version;
    if (!code_.isEmpty()) s.code = code_;
    setSettings(s);
    // Compared without regard to case, so "math1" and "MATH1" are the same test. When the page had
    // no code, setSettings() has just taken the file's, and no note appears.
    if (code_.toUpper() != fileCode.toUpper())
        showMessage(loaded.message + u'\n' +
                        QStringLiteral(u"Файлът е за теста „%1“; настройките ще се запишат за "
                                       u"теста „%2“.")
                            .arg(fileCode, code_),
                    true);
    // Read back from the label because the note about another test's code may have been added
    // since message was first set.
    if (message) *message = status_->text();
    emit changed();
    return true;
}

void SettingsPage::applyTrainingPreset() {
    applyPreset(trainingPreset());
}

void SettingsPage::applyExamPreset() {
    applyPreset(examPreset());
}

void SettingsPage::chooseRandomPreset() {
    // The button is disabled in this case, but the method is public; without the test the spin box
    // would get a range whose minimum is above its maximum.
    if (questionCount_ < kMinQuestions) return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("random_dialog"));
    dialog->setWindowTitle(QStringLiteral(u"Случайни въпроси"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* count = new QSpinBox(dialog);
    count->setObjectName(QStringLiteral("random_count"));
    count->setRange(kMinQuestions, questionCount_);
    // A run that already ends early offers its count again; else about half the test.
    const ConfigSettings now = settings();
    const int asked = now.values[cfg::MandatoryCount];
    // In a test of 100 questions, settings that end early after 30 offer 30. Without an early end,
    // or with a count of 100 or more, the offer is 50, or kMinQuestions if that is larger.
    count->setValue(now.values[cfg::AutoEnd] > 0 && asked < questionCount_
                        ? asked
                        : std::max(kMinQuestions, questionCount_ / 2));
    count->setSuffix(QStringLiteral(u" от %1").arg(questionCount_));
    count->setAccessibleName(QStringLiteral(u"Въпроси за всеки ученик"));
    count->setToolTip(QStringLiteral(u"От %1 до %2").arg(kMinQuestions).arg(questionCount_));
    auto* label = new QLabel(QStringLiteral(u"&Въпроси за всеки ученик:"), dialog);
    label->setBuddy(count);
    auto* note = new QLabel(QStringLiteral(u"Въпросите се теглят случайно от всички %1 в теста. "
                                           u"Ученикът не се връща назад; тестът свършва след "
                                           u"последния от тях и процентът се смята от тях.")
                                .arg(questionCount_),
                            dialog);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(count);
    row->addStretch();
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(row);
    layout->addWidget(note);
    layout->addWidget(buttons);
    dialog->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Reading count here works although the dialog deletes itself on close: Qt defers that
    // deletion to the event loop. Cancel does not emit accepted, so the settings stay as they
    // were.
    connect(dialog, &QDialog::accepted, this, [this, count] { applyRandomPreset(count->value()); });
    count->selectAll();
    count->setFocus();
    // open() returns at once and does not wait for an answer; the preset is applied later through
    // the connection above.
    dialog->open();
}

void SettingsPage::applyRandomPreset(int count) {
    applyPreset(randomPreset(count));
}

// The code, the grades and the version are taken from the page before setSettings() replaces
// base_. Everything else comes from the preset, including values that have no control.
void SettingsPage::applyPreset(const ConfigSettings& preset) {
    // A preset sets the behaviour; the scale the teacher wrote stays.
    ConfigSettings s = preset;
    s.code = code_;
    s.grades = grades();
    s.version = base_.version;
    setSettings(s);
    emit changed();
}

// Sets gradeCount_ and fills the rows from the list. The rows are the only store of the grades, so
// add and remove work by reading grades(), changing the list and showing it again.
void SettingsPage::showGrades(const std::vector<GradeEntry>& grades) {
    // The old value is restored at the end, not simply false, because setSettings() calls this in
    // the middle of its own loading.
    const bool was = loading_;
    loading_ = true;
    // Entries beyond the rows built are not shown, and so are not written later either.
    gradeCount_ = int(std::min(grades.size(), gradeRows_.size()));
    for (int k = 0; k < int(gradeRows_.size()); ++k) {
        const GradeRow& r = gradeRows_[std::size_t(k)];
        const bool used = k < gradeCount_;
        // Unused rows are emptied as well as hidden, so no old grade stays behind in them.
        r.limit->setValue(used ? grades[std::size_t(k)].limit : 0);
        r.name->setText(used ? grades[std::size_t(k)].name : QString());
        r.row->setVisible(used);
    }
    addGradeButton_->setEnabled(gradeCount_ < kMaxGrades);
    loading_ = was;
}

// Reads only the rows in use, in the order shown and not sorted. Names lose outer spaces but may
// be empty, as in a row just added.
std::vector<GradeEntry> SettingsPage::grades() const {
    std::vector<GradeEntry> g;
    for (int k = 0; k < gradeCount_; ++k)
        g.push_back({gradeRows_[std::size_t(k)].limit->value(),
                     gradeRows_[std::size_t(k)].name->text().trimmed()});
    return g;
}

void SettingsPage::addGrade() {
    std::vector<GradeEntry> g = grades();
    if (int(g.size()) >= kMaxGrades) return;
    // Proposes ten above the last row, held to 99: after 63 comes 73, after 95 comes 99. An empty
    // scale starts at 50.
    const int above = g.empty() ? 50 : std::min(99, g.back().limit + 10);
    g.push_back({above, QString()});
    showGrades(g);
    // The new row must already be visible to take the focus, so this follows showGrades(). The
    // name is the part still to be filled in.
    gradeRows_[g.size() - 1].name->setFocus();
    edited();
}

void SettingsPage::removeGrade(int row) {
    std::vector<GradeEntry> g = grades();
    if (row < 0 || row >= int(g.size())) return;
    g.erase(g.begin() + row);
    // Also lowers gradeCount_, which the focus choice below depends on. With four grades, removing
    // row 1 moves the next grade into it and focuses its name; removing row 3 leaves no grade
    // there, so the focus goes to the add button.
    showGrades(g);
    // The focus was on the button just hidden.
    if (row < gradeCount_)
        gradeRows_[std::size_t(row)].name->setFocus();
    else
        addGradeButton_->setFocus();
    edited();
}

// Cancelling keeps the old folder. A choice goes through setFolder(), so the lab group is read
// from the new place too.
void SettingsPage::chooseFolder() {
    const QString chosen =
        dialogs_.folder(this, QStringLiteral(u"Папка за файла с настройки"), folder());
    if (!chosen.isEmpty()) setFolder(chosen);
}

void SettingsPage::chooseFile() {
    const QString chosen =
        dialogs_.openFile(this, QStringLiteral(u"Отваряне на файл с настройки"), folder());
    if (chosen.isEmpty()) return;
    // The folder follows the opened file only after a successful read, so that writing goes back
    // beside it. setFolder() may then load a lab file from there and show its error in the status
    // line.
    if (openFile(chosen, nullptr)) setFolder(QFileInfo(chosen).absolutePath());
}

// Asks for a folder if none is set and gives up quietly if the teacher cancels.
void SettingsPage::writeChosen() {
    if (folder().isEmpty()) chooseFolder();
    if (folder().isEmpty()) return;
    writeTo(folder(), nullptr);
}

// The empty style sheet is needed on success to remove the red left by an earlier error.
void SettingsPage::showMessage(const QString& text, bool ok) {
    status_->setText(text);
    status_->setStyleSheet(ok ? QString() : QStringLiteral("color: #b00000;"));
}

// Must run after each change of code_; setTestCode() and setSettings() both end with it or call it
// after setting the code.
void SettingsPage::updateFileName() {
    fileName_->setText(code_.isEmpty() ? QStringLiteral(u"(няма код на теста)")
                                       : QStringLiteral(u"→ %1").arg(configFileName(code_)));
}

// The single gate between the widgets and changed(). Methods that refill rows call it after
// showGrades() has restored loading_, otherwise their change would be swallowed.
void SettingsPage::edited() {
    if (!loading_) emit changed();
}

} // namespace izpit::editor

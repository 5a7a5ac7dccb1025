// The main window as designed: every control with its designed text, tooltip, state, font,
// geometry (twips) and colours, and the menu bar.

#include "window/test_nach.h"

#include "appearance/layout.h"
#include "lang/basic.h"
#include "session/marks.h"
#include "window/controls.h"
#include "window/picture_viewer.h"
#include "window/progress_bars.h"
#include "window/run_clock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace izpit {

namespace {

// Designed colours (colour numbers).
constexpr std::uint32_t kTextBoxBack = 1984018;  // &H001E4612&
// The colours are single numbers with the matching hexadecimal form beside them. Both forms have
// to change together: 13553353 is CE CE C9, which is 206 * 65536 + 206 * 256 + 201.
constexpr std::uint32_t kTextBoxFore = 13553353; // &H00CECEC9&
constexpr std::uint32_t kButtonBack = 32833;     // &H00008041&

// A control of an array as designed: its text, its tooltip (none when null) and its place.
struct DesignRow {
    // Null means no caption. designText turns it into an empty string, and buildTextBoxes also
    // leaves out the line end it adds to the other texts.
    const char16_t* text;
    const char16_t* tip;
    Geometry place;
};

// The row number is the index in Text_otg: 0 is the question, 1 to 6 the options, 7 the panel.
// Boxes 1 to 4 follow each other without a gap (1360 + 720 = 2080). Boxes 5, 6 and 7 overlap: 5
// spans 4440 to 5040, 6 starts at 4680 and 7 at 4560, so the one made later lies on top where they
// meet.
constexpr DesignRow kTextOtg[8] = {
    {u"Тук се изписва текстът на задавания въпрос", nullptr, {1260, 20, 10155, 1350}},
    {u"Тук се изписва текстът на 1-вия възможен отговор", nullptr, {1260, 1360, 10155, 720}},
    {u"Тук се изписва текстът на 2-рия възможен отговор", nullptr, {1260, 2080, 10155, 720}},
    {u"Тук се изписва текстът на 3-тия възможен отговор", nullptr, {1260, 2800, 10155, 720}},
    {u"Тук се изписва текстът на 4-тия възможен отговор", nullptr, {1260, 3520, 10155, 720}},
    {u"Тук се изписва текстът на 5-тия възможен отговор", nullptr, {1260, 4440, 10155, 600}},
    {u"Тук се изписва текстът на 6-тия възможен отговор",
     u"В това поле въвеждате Вашите обяснения към зададения въпрос",
     {1260, 4680, 10155, 600}},
    {nullptr, u" Използвайте менюто Помощ за допълнителна информация ", {3600, 4560, 7845, 1455}}};
// The row number is also the number handed to cmdTest_Click, so changing the order of the rows
// changes what the buttons do. Rows 3 and 4 have no caption because buildButtons gives them arrow
// icons.
constexpr DesignRow kCmdTest[6] = {
    {u"Въведи",
     u" Едва след въвеждане на данни за име, № в клас и клас ще стартира задаването на въпроси! ",
     {10000, 7050, 1100, 400}},
    {u"Оцени", u" Извежда текущата оценка ", {10000, 6600, 1100, 400}},
    {u"Обясни", u" Извежда обяснения към зададения въпрос ", {8850, 6600, 1000, 400}},
    {nullptr,
     u" Позволява връщане към предходен въпрос за корекция/преглед ",
     {3650, 6600, 690, 400}},
    {nullptr, u" Позволява преминаване към следващ въпрос ", {4450, 6600, 690, 400}},
    {u"?", u" Маха грешен отговор, но намалява оценката ", {11400, 6580, 375, 540}}};
// Row 0 is the name, the one box of this array a student can type in; buildOtherBoxes makes rows 1
// to 4 read-only.
constexpr DesignRow kTextDru[5] = {
    {nullptr,
     u" Необходимо е да въведете името си във формат: Име Презиме Фамилия ",
     {3650, 7050, 4300, 400}},
    {u"№ въпрос",
     u" Текущ номер въпрос/ достигнат максимален номер въпрос/ общ брой въпроси в теста ",
     {5200, 6600, 1200, 400}},
    {u"%",
     u" Процент успеваемост - съотношение между броя правилни отговора/ броя зададени или "
     u"задължителни въпроса ",
     {6480, 6600, 600, 400}},
    {u"Оценка",
     u" Текуща оценка - формирането й е в съответствие с получения процент правилни "
     u"отговора/брой преминати въпроса ",
     {7150, 6600, 1600, 400}},
    {u"/Трябва да се въведат Име, презиме, фамилия;    №;    клас/",
     nullptr,
     {3650, 7500, 6300, 400}}};
constexpr DesignRow kKlas[2] = {
    {nullptr,
     u" Необходимо е да въведете и/или изберете (с плъзгача) и посочите (с курсора) номера си в "
     u"клас ",
     {8000, 7050, 900, 405}},
    {nullptr,
     u" Необходимо е да въведете и/или изберете (с плъзгача) и посочите (с курсора) клас ",
     {8950, 7050, 900, 405}}};
constexpr DesignRow kLabel1[4] = {
    {u"  ",
     u" Показва съотношение между изтекло и общо време отделени за въпроса/теста ",
     {10100, 7600, 1700, 400}},
    {u"Избор на шрифт",
     u"Показва съотношение между изтекло и общо време отделени за въпроса/теста",
     {11295, 7180, 495, 300}},
    {nullptr,
     u"Показва съотношение междувъпроси/отговори: бяло - оставащи въпроси, зелено - верни "
     u"отговори, червено - неверни",
     {11400, 240, 700, 6300}},
    {nullptr,
     u" Показва съотношение между изтекло и общо време отделени за въпроса/теста ",
     {240, 840, 495, 3780}}};

// Index 0 is an empty place, so that the index equals the option number. The places count from the
// frame's corner, not the form's: button 1 at 840 inside the frame at 800 stands at 1640 on the
// form, beside text box 1, which spans 1360 to 2080. Moving a text box therefore means moving its
// row here and in kOtgoworM.
constexpr Geometry kOtgoworE[7] = {{},
                                   {120, 840, 200, 250},
                                   {120, 1560, 200, 250},
                                   {120, 2280, 200, 250},
                                   {120, 3000, 200, 250},
                                   {80, 3480, 200, 250},
                                   {80, 3600, 200, 250}};
constexpr Geometry kOtgoworM[7] = {{},
                                   {150, 840, 200, 285},
                                   {150, 1560, 200, 285},
                                   {150, 2280, 200, 285},
                                   {150, 3000, 200, 285},
                                   {150, 3480, 200, 285},
                                   {150, 3600, 200, 285}};
// Frames 1 and 2 cover nearly the same strip left of the options (840 to 1200 and 720 to 1080
// across), and the second is made later, so it lies over the first when built. Index 0 is an empty
// place here too.
constexpr Geometry kFrame[3] = {{}, {840, 800, 360, 3800}, {720, 800, 360, 3855}};

QString designText(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// The style draws a disabled marking button almost as white as an enabled one; on the dark form
// a student could not tell an option the hint took away from one that can still be marked.
void greyWhenDisabled(QAbstractButton* b) {
    // The palette is copied, changed in its Disabled group only and set back, so the look of an
    // enabled button stays as the style draws it.
    QPalette p = b->palette();
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(40, 40, 40)); // a mark stays readable
    b->setPalette(p);
}

// The font comes in by value, so the caller's font stays as it was. Weight and slant are set on
// each call: leaving the arguments out gives a plain face even when the font passed in was bold.
QFont sized(QFont f, double points, bool bold = false, bool italic = false) {
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Gives the 12 point base font that buildDesign sets on the window and that sized() turns into the
// other sizes and styles.
QFont designedFont() {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(12);
    // Where the system lacks the designed face, each size and style of it would send the toolkit
    // looking for a substitute again: the face shown instead is named once.
    if (!QFontDatabase::hasFamily(font.family())) {
        // QFontInfo tells which family the system really uses for the request. If it names none,
        // the designed name is kept.
        const QString shown = QFontInfo(font).family();
        if (!shown.isEmpty()) font.setFamily(shown);
    }
    return font;
}

// The question box, the option rows and the help/argument panel.
void buildTextBoxes(QWidget* area, const QFont& font, Test_Nach::Controls& controls) {
    for (int i = 0; i <= 7; ++i) {
        const DesignRow& row = kTextOtg[i];
        // The parent, area, owns the box and deletes it; the array in controls only points to it.
        // The same holds for the other controls built here.
        auto* t = new QPlainTextEdit(area);
        t->setObjectName(indexedName("Text_otg", i));
        // Box 7 has no designed text and starts empty, without even a line end. The others start
        // with their text and one line end.
        setBoxText(t, row.text ? designText(row.text) + QStringLiteral("\r\n") : QString());
        if (row.tip) t->setToolTip(designText(row.tip));
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Boxes 0 to 5 are for reading only, while 6 and 7 take typing. Read-only stops the
        // student, not the program, which can still replace the text.
        t->setReadOnly(i <= 5);
        // The question is bold and the panel italic; the options are plain.
        t->setFont(sized(font, 12, i == 0, i == 7));
        setBackColour(t, kTextBoxBack);
        setForeColour(t, kTextBoxFore);
        place(t, row.place);
        controls.Text_otg[i] = t;
    }
}

// The option buttons and the check boxes, each set in its frame.
void buildMarks(QWidget* area, const QFont& font, Test_Nach::Controls& controls) {
    // The frames have to exist before the next loop, which makes the option buttons as their
    // children.
    for (int f = 1; f <= 2; ++f) {
        auto* frame = new QFrame(area);
        frame->setObjectName(indexedName("Frame", f));
        frame->setFrameShape(QFrame::NoFrame);
        setBackColour(frame, kFormColour);
        place(frame, kFrame[f]);
        controls.Frame[f] = frame;
    }
    for (int i = 1; i <= 6; ++i) {
        // Radio buttons with the same parent exclude each other, so Frame[1] allows one mark at a
        // time. The check boxes in Frame[2] are independent and allow several. Moving the radio
        // buttons to separate parents would lose that exclusion.
        auto* e = new QRadioButton(controls.Frame[1]);
        e->setObjectName(indexedName("Otgowor_E", i));
        e->setToolTip(QStringLiteral("За въвеждане номера на правилния отговор "));
        // Both kinds of marking button start disabled, so nothing can be marked before a question
        // enables them.
        e->setEnabled(false);
        e->setFont(sized(font, 8.25));
        place(e, kOtgoworE[i]);
        controls.Otgowor_E[i] = e;
        auto* m = new QCheckBox(controls.Frame[2]);
        m->setObjectName(indexedName("Otgowor_M", i));
        m->setEnabled(false);
        place(m, kOtgoworM[i]);
        controls.Otgowor_M[i] = m;
        for (QAbstractButton* b :
             {static_cast<QAbstractButton*>(e), static_cast<QAbstractButton*>(m)})
            greyWhenDisabled(b);
    }
}

void buildButtons(QWidget* area, const QFont& font, Test_Nach::Controls& controls) {
    for (int i = 0; i <= 5; ++i) {
        const DesignRow& row = kCmdTest[i];
        auto* b = new QPushButton(designText(row.text), area);
        b->setObjectName(indexedName("cmdTest", i));
        b->setToolTip(designText(row.tip));
        // Buttons 0 and 5 start enabled, the other four disabled. Number 5 is also hidden below,
        // so showing it is enough to make it usable.
        b->setEnabled(i == 0 || i == 5);
        b->setFocusPolicy(Qt::StrongFocus);
        setBackColour(b, kButtonBack);
        place(b, row.place);
        controls.cmdTest[i] = b;
    }
    controls.cmdTest[3]->setIcon(arrowIcon(false));
    controls.cmdTest[4]->setIcon(arrowIcon(true));
    // Only the "?" gets a font of its own; the other captions use the font set on the window.
    controls.cmdTest[5]->setFont(sized(font, 24, true));
    controls.cmdTest[5]->hide();
}

// The name, the question number, the percent, the grade and the instruction line.
void buildOtherBoxes(QWidget* area, const QFont& font, Test_Nach::Controls& controls) {
    for (int i = 0; i <= 4; ++i) {
        const DesignRow& row = kTextDru[i];
        auto* d = new QLineEdit(designText(row.text), area);
        d->setObjectName(indexedName("Text_Dru", i));
        d->setToolTip(designText(row.tip));
        if (i == 0) {
            // The limit holds for text set by the program as well: a line edit cuts anything
            // longer than 40 characters.
            d->setMaxLength(40);
            d->setFont(sized(font, 11.25));
        } else {
            d->setReadOnly(true);
            d->setAlignment(Qt::AlignCenter);
        }
        place(d, row.place);
        controls.Text_Dru[i] = d;
    }
}

// The number in class " 1" .. "30" and the classes " 9а" .. "12е", nothing chosen.
void buildClassBoxes(QWidget* area, Test_Nach::Controls& controls) {
    for (int i = 0; i <= 1; ++i) {
        const DesignRow& row = kKlas[i];
        auto* k = new QComboBox(area);
        k->setObjectName(indexedName("klas", i));
        k->setEditable(true);
        k->setToolTip(designText(row.tip));
        k->setInsertPolicy(QComboBox::NoInsert); // a typed value is kept as typed, not added
        // Without this a typed "3" is completed to "30", the first row that starts with it.
        k->setCompleter(nullptr);
        // A combo box's height follows its font.
        setTwipsGeometry(k, row.place.left, row.place.top, row.place.width,
                         pixelsToTwips(k->sizeHint().height(), k->logicalDpiY()));
        controls.klas[i] = k;
    }
    // The width of 2 pads with a blank, so 3 becomes " 3" while 12 stays "12". A number picked
    // from the list can therefore start with a blank that a typed one lacks, and code that reads
    // the box has to accept both.
    for (int n = 1; n <= 30; ++n)
        controls.klas[0]->addItem(QStringLiteral("%1").arg(n, 2));
    // Four grades with six letters each give 24 rows. The blank before the 9 keeps the rows
    // equally long, as in the number list.
    for (const char* grade : {" 9", "10", "11", "12"})
        for (const QChar letter : QStringLiteral("абвгде"))
            controls.klas[1]->addItem(QString::fromLatin1(grade) + letter);
    // A combo box selects its first row as soon as one is added, so the choice is taken back only
    // after both lists are filled. Otherwise " 1" and " 9а" would look like the student's own
    // entry.
    for (QComboBox* k : controls.klas) {
        k->setCurrentIndex(-1);
        k->clearEditText();
    }
}

// The time label, the font caption and the labels over the bars.
void buildLabels(QWidget* area, Test_Nach::Controls& controls) {
    for (int i = 0; i <= 3; ++i) {
        const DesignRow& row = kLabel1[i];
        auto* l = new QLabel(designText(row.text), area);
        l->setObjectName(indexedName("Label1", i));
        l->setToolTip(designText(row.tip));
        l->setAlignment(Qt::AlignCenter);
        place(l, row.place);
        // The labels start hidden, so other code has to show each one when it is needed.
        l->hide();
        controls.Label1[i] = l;
    }
    controls.Label1[1]->setEnabled(false);
    // Label 0 is the one that shows a text over the dark form, so it gets the light text colour.
    setForeColour(controls.Label1[0], kTextBoxFore);
    for (int i = 2; i <= 3; ++i)
        controls.Label1[i]->setAttribute(Qt::WA_TranslucentBackground);
    // The transparent labels lie over the bars; they only carry tooltips.
    controls.Label1[2]->raise();
    controls.Label1[3]->raise();
}

// The appearance list as designed; start-up takes the colours over.
QStringList designedAppearance() {
    // The order is fixed, because entries are found by position: the font name first, its size
    // third, then from the fourth entry four groups of four, each a colour number followed by
    // three parts. In the second group the parts 200, 200, 200 make 200 * 65536 + 200 * 256 + 200
    // = 13158600. Inserting an entry would shift all groups after it.
    return {QStringLiteral("Times New Roman"),
            QString(),
            QStringLiteral("12"),
            QStringLiteral("8421504"),
            QStringLiteral("128"),
            QStringLiteral("128"),
            QStringLiteral("128"),
            QStringLiteral("13158600"),
            QStringLiteral("200"),
            QStringLiteral("200"),
            QStringLiteral("200"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("13486794"),
            QStringLiteral("202"),
            QStringLiteral("202"),
            QStringLiteral("202")};
}

} // namespace

// Builds the window in an order that later steps rely on: font, central area, controls, menus, and
// only then the connections, which use the pointers stored on the way.
void Test_Nach::buildDesign() {
    setObjectName(QStringLiteral("Test_Nach"));
    setWindowTitle(QStringLiteral("Заглавие") + QString(31, u' '));
    // Fixed border, no control box, no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const QFont windowFont = designedFont();
    // Set before the controls are made: those without a font of their own take this one, and
    // buildClassBoxes measures the height of its boxes from it.
    setFont(windowFont);

    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("area"));
    setCentralWidget(area);
    // Events for the area pass through this window's eventFilter before the area handles them.
    area->installEventFilter(this);
    setBackColour(this, kFormColour);
    setBackColour(area, kFormColour);

    // The order of these calls is also the stacking order inside area: a control made later lies
    // over an earlier one where they overlap.
    buildTextBoxes(area, windowFont, ui_);
    buildMarks(area, windowFont, ui_);
    buildButtons(area, windowFont, ui_);
    buildOtherBoxes(area, windowFont, ui_);
    buildClassBoxes(area, ui_);
    viewer_ = new PictureViewer(st_, store_, platform_, area);
    bars_ = new ProgressBars(st_, area);
    buildLabels(area, ui_);
    // The clock has to exist before connectEvents, which ties the picture viewer's signals to it.
    clock_ = new RunClock(runner_, this);
    List_font = designedAppearance();

    buildMenus();
    // Comes after buildMenus because it connects the menu actions, and after the boxes are filled,
    // so that the designed texts do not reach the run as if the student had edited the panel.
    connectEvents();
    prepareKeyboard();
    // The designed size is the drawing area's: every control the design places lies inside it,
    // whatever height this toolkit's menu bar takes.
    resize(twipsToPixels(kDesignedWidth, logicalDpiX()),
           twipsToPixels(kDesignedHeight, logicalDpiY()) + menuBar()->sizeHint().height());
}

void Test_Nach::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    // The menu bar keeps the system's colours, not the form colour of the window.
    QPalette system = QApplication::palette();
    // Setting each role to the colour it already has looks idle but is needed: a widget takes
    // roles that were not set explicitly from its parent, and the bar would then show the form
    // colour.
    for (auto role :
         {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText})
        system.setColor(role, QApplication::palette().color(role));
    bar->setPalette(system);
    ui_.mnuKrajtest = bar->addAction(QStringLiteral("Изход"));
    ui_.mnuKrajtest->setObjectName(QStringLiteral("mnuKrajtest"));
    // Leaving is connected right here; the other actions get their connections in connectEvents.
    connect(ui_.mnuKrajtest, &QAction::triggered, this, [this] { mnuKrajtest_Click(); });
    ui_.mnu_cwiat_fint = bar->addAction(QStringLiteral("Цвят/шрифт"));
    ui_.mnu_cwiat_fint->setObjectName(QStringLiteral("mnu_cwiat_fint"));
    ui_.mnu_help = bar->addMenu(QStringLiteral("Помощ"));
    ui_.mnu_help->setObjectName(QStringLiteral("mnu_help"));
    // Adds one entry to the help menu, which must already exist. The entries appear in the order
    // of these calls.
    auto item = [this](const char* name, const QString& caption) {
        QAction* a = ui_.mnu_help->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    ui_.mnu_help_Za_Test = item("mnu_help_Za_Test", QStringLiteral("Общи положения"));
    ui_.mnu_Revim_na_Test = item("mnu_Revim_na_Test", QStringLiteral("Описание режима на теста"));
    ui_.mnu_Test_Dis_Otgowori0 =
        item("mnu_Test_Dis_Otgowori0", QStringLiteral("Използвана литература"));
    ui_.mnu_help_Ochakw_rez =
        item("mnu_help_Ochakw_rez", QStringLiteral("Въведение/Очаквани резултати"));
    ui_.mnu_help_dopuln_pomosh =
        item("mnu_help_dopuln_pomosh", QStringLiteral("Информация за материала на теста"));
    ui_.mnu_help_dopuln_wypros =
        item("mnu_help_dopuln_wypros", QStringLiteral("Помощен  материал уточняващ въпроса"));
    ui_.mnu_Test_Dis_OtgoworiN =
        item("mnu_Test_Dis_OtgoworiN", QStringLiteral("Помощен  материал уточняващ  отговорите"));
    ui_.mnu_help_dopuln_pomoshN =
        item("mnu_help_dopuln_pomoshN", QStringLiteral("Друга допълнителна информация"));
    // Offered per question only.
    for (QAction* a :
         {ui_.mnu_help_dopuln_wypros, ui_.mnu_Test_Dis_OtgoworiN, ui_.mnu_help_dopuln_pomoshN})
        a->setVisible(false);
}

} // namespace izpit

namespace izpit {

// Ties the controls to the run, the clock and the window's own handlers. The event filter goes on
// each text box's viewport rather than on the box, because that is the widget which receives the
// mouse presses.
void Test_Nach::connectEvents() {
    runner_.addListener(this);
    // The panel as the student leaves it is what the run keeps as an argument.
    connect(ui_.Text_otg[7], &QPlainTextEdit::textChanged, this,
            [this] { runner_.Panel_Edited(boxText(ui_.Text_otg[7])); });
    // A reveal holds the run's time and the move on.
    connect(viewer_, &PictureViewer::revealStarted, clock_, &RunClock::stop);
    // Button 4, the move to the next question, is disabled again at each step of the reveal, so it
    // stays off even if something enabled it in between.
    connect(viewer_, &PictureViewer::revealStepped, this,
            [this] { ui_.cmdTest[4]->setEnabled(false); });
    connect(viewer_, &PictureViewer::revealEnded, clock_, &RunClock::start);
    // Mouse presses on the text boxes and on the window's surface, for the clipboard lock.
    for (QPlainTextEdit* box : ui_.Text_otg)
        box->viewport()->installEventFilter(this);
    centralWidget()->installEventFilter(this);
    // The index is captured by value, so each button keeps its own number after the loop has moved
    // on.
    for (int i = 0; i <= 5; ++i)
        connect(ui_.cmdTest[i], &QPushButton::clicked, this, [this, i] { cmdTest_Click(i); });
    connectMarks();
    connect(ui_.mnu_cwiat_fint, &QAction::triggered, this, [this] { mnu_cwiat_fint_Click(); });
    connect(ui_.mnu_help_Za_Test, &QAction::triggered, this, [this] { Show_General_Remarks(); });
    connect(ui_.mnu_Revim_na_Test, &QAction::triggered, this, [this] { Describe_Test_Mode(); });
    // The lists Distrak, Text_wyp and Text_Opis each serve two entries. The ones for the whole
    // test show row 0 directly.
    connect(ui_.mnu_Test_Dis_Otgowori0, &QAction::triggered, this,
            [this] { Show_Help_Rows(ListName::Distrak, 0); });
    connect(ui_.mnu_help_Ochakw_rez, &QAction::triggered, this,
            [this] { Show_Help_Rows(ListName::Text_wyp, 0); });
    connect(ui_.mnu_help_dopuln_pomosh, &QAction::triggered, this,
            [this] { Show_Help_Rows(ListName::Text_Opis, 0); });
    // The three entries that start hidden use the same lists through Use_Question_Help, together
    // with a constant for the kind of help. List and constant belong together and must be changed
    // as a pair.
    connect(ui_.mnu_help_dopuln_wypros, &QAction::triggered, this,
            [this] { Use_Question_Help(ListName::Text_wyp, results::help::QuestionHelp); });
    connect(ui_.mnu_Test_Dis_OtgoworiN, &QAction::triggered, this,
            [this] { Use_Question_Help(ListName::Distrak, results::help::AnswerHelp); });
    connect(ui_.mnu_help_dopuln_pomoshN, &QAction::triggered, this,
            [this] { Use_Question_Help(ListName::Text_Opis, results::help::OtherInformation); });
}

} // namespace izpit

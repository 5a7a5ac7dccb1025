#include "window/cwiat.h"

#include "lang/basic.h"
#include "window/controls.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace izpit {

namespace {

constexpr std::uint32_t kDialogBack = 0x808080; // &H00808080&
constexpr double kWidth = 5550, kHeight = 5115;
// The three sliders use the first three rows and the four targets all of them, 480 twips apart;
// the sample text stands at the height of the fourth.
constexpr double kRowTop[] = {1560, 2040, 2520, 3000};

// A colour component's row: its letter, the slider and the value, in the component's colour.
struct ComponentRow {
    const char16_t* letter;
    const char16_t* rgb;
    std::uint32_t colour;
    const char16_t* name;
    const char16_t* sliderTip;
    const char16_t* valueTip;
};
constexpr ComponentRow kComponents[3] = {
    {u"Ч", u"R", 0x0000C0, u"Червена съставка", u"Промяна на стойн остта на червената съставка ",
     u"Цифрова стойност на червения цвят в обхвата [0 - 255] "},
    {u"З", u"G", 0x00C000, u"Зелена съставка", u"Промяна на стойн остта на зелената съставка ",
     u"Цифрова стойност на зеления цвят в обхвата [0 - 255] "},
    {u"С", u"B", 0xC00000, u"Синя съставка", u"Промяна на стойн остта на синята съставка ",
     u"Цифрова стойност на синия цвят в обхвата [0 - 255] "}};

// The colours of the main window the dialog mixes, each an option button with its caption.
struct TargetRow {
    const char16_t* caption;
    const char16_t* tip;
};
constexpr TargetRow kTargets[kColourTargets] = {
    {u"Цвят форма", u" За настройване цвета на фона на формата "},
    {u"Фон текст", u" За настройване цвета на фона в текстовите полета "},
    {u"Цвят текст", u" За настройване цвета на текста в текстовите полета "},
    {u"Цвят бутон", u" За настройване цвета на фона на бутоните "}};

QString indexed(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(i);
}

// The system's face and text colours, set explicitly so that the previewed form colour of the
// dialog behind does not pass down.
void keepSystemColours(QWidget* w) {
    const QPalette system = QGuiApplication::palette();
    QPalette p = w->palette();
    for (QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText})
        p.setColor(role, system.color(role));
    w->setPalette(p);
    // The widget fills its own background; otherwise the parent's previewed colour would show
    // through behind the text.
    w->setAutoFillBackground(true);
}

// A label as designed. Where this toolkit's font is wider than the designed box, the letters get
// smaller rather than cut, so that the longest text it will show is read whole.
QLabel* label(QWidget* parent, const char* name, int i, const QString& text, double left,
              double top, double width, double height, const QString& longest = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(indexed(name, i));
    keepSystemColours(l); // readable on any form colour the dialog previews behind it
    l->setAlignment(Qt::AlignCenter);
    // Set before the fitting below, which measures against the width it gives.
    setTwipsGeometry(l, left, top, width, height);
    QFont f = l->font();
    // A label whose text changes later is fitted to the longest value it will show, so it need not
    // be fitted again. The loop goes down by half a point at a time, from 12 to 11.5 and so on,
    // and stops at 6 even if the text is still too wide.
    const QString widest = longest.isEmpty() ? text : longest;
    while (f.pointSizeF() > 6 &&
           QFontMetrics(f).horizontalAdvance(widest) > l->contentsRect().width())
        f.setPointSizeF(f.pointSizeF() - 0.5);
    l->setFont(f);
    return l;
}

} // namespace

Cwiat::Cwiat(QStringList& list, QWidget* parent) : QDialog(parent), list_(list) {
    buildDesign();
    Load_Dialog();
}

void Cwiat::buildDesign() {
    setObjectName(QStringLiteral("Cwiat"));
    setWindowTitle(QStringLiteral("Формиране на цвят/избор на шрифт"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Times New Roman"), 12));
    setBackColour(this, kDialogBack);
    QMenuBar* bar = buildMenuBar();

    // The designed area lies below the menu bar, so nothing of it is covered.
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("area"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
    layout->addWidget(area);
    setTwipsGeometry(area, 0, 0, kWidth, kHeight);
    area->setFixedSize(area->size());

    buildColourRows(area);
    buildTargetRows(area);
    buildFontRows(area);

    adjustSize();
    setFixedSize(size());
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

QMenuBar* Cwiat::buildMenuBar() {
    auto* bar = new QMenuBar(this);
    keepSystemColours(bar);
    mnuZapis = bar->addAction(QStringLiteral("Запис"));
    mnuZapis->setObjectName(QStringLiteral("mnuZapis"));
    mnuOtkaz = bar->addAction(QStringLiteral("Отказ"));
    mnuOtkaz->setObjectName(QStringLiteral("mnuOtkaz"));
    connect(mnuZapis, &QAction::triggered, this, [this] { Save_Dialog(); });
    connect(mnuOtkaz, &QAction::triggered, this, [this] { reject(); });
    return bar;
}

// The mixed colour with its code, and a slider for each component.
void Cwiat::buildColourRows(QWidget* area) {
    picColor = new QFrame(area);
    picColor->setObjectName(QStringLiteral("picColor"));
    picColor->setFrameShape(QFrame::Panel);
    picColor->setFrameShadow(QFrame::Sunken);
    picColor->setToolTip(QStringLiteral("Получен изходен цвят"));
    setBackColour(picColor, 0xC0C0C0);
    setTwipsGeometry(picColor, 240, 120, 5055, 915);

    Label_Cv[3] = label(area, "Label_Cv", 3, QStringLiteral("Цвят"), 795, 1095, 4020, 255,
                        colourCodeText(0xFFFFFF));
    Label_Cv[3]->setToolTip(
        QStringLiteral("Показва цифровата стойност на формирания цвят в 16-ична бройна система "));

    for (int i = 0; i < 3; ++i) {
        const ComponentRow& row = kComponents[i];
        const double y = kRowTop[i];
        Label_Cv[std::size_t(i)] =
            label(area, "Label_Cv", i, QString::fromUtf16(row.letter), 120, y, 320, 315);
        setForeColour(Label_Cv[std::size_t(i)], row.colour);
        auto* s = new QSlider(Qt::Horizontal, area);
        s->setObjectName(indexed("Slider1", i));
        s->setRange(0, 255);
        s->setToolTip(QString::fromUtf16(row.sliderTip));
        s->setAccessibleName(QString::fromUtf16(row.name));
        setTwipsGeometry(s, 440, y, 3000, 315);
        connect(s, &QSlider::valueChanged, this, [this] { Update_Colour(); });
        Slider1[std::size_t(i)] = s;
        Label_ST[std::size_t(i)] = label(area, "Label_ST", i, QString::fromUtf16(row.rgb), 3440, y,
                                         315, 315, QStringLiteral("255"));
        setForeColour(Label_ST[std::size_t(i)], row.colour);
        Label_ST[std::size_t(i)]->setToolTip(QString::fromUtf16(row.valueTip));
    }
}

// An option button for each colour the sliders mix, the first chosen.
void Cwiat::buildTargetRows(QWidget* area) {
    QString widestTarget;
    for (const TargetRow& row : kTargets)
        if (fontMetrics().horizontalAdvance(QString::fromUtf16(row.caption)) >
            fontMetrics().horizontalAdvance(widestTarget))
            widestTarget = QString::fromUtf16(row.caption);
    for (int t = 0; t < kColourTargets; ++t) {
        const TargetRow& row = kTargets[t];
        const double y = kRowTop[t];
        auto* o = new QRadioButton(area);
        o->setObjectName(indexed("Option1", t));
        o->setToolTip(QString::fromUtf16(row.tip));
        o->setAccessibleName(QString::fromUtf16(row.caption));
        o->setAutoFillBackground(true);
        setTwipsGeometry(o, 3860, y, 345, 285);
        connect(o, &QRadioButton::clicked, this, [this, t] { Option1_Click(t); });
        Option1[std::size_t(t)] = o;
        QLabel* l = label(area, "Label_Cv", 5 + t, QString::fromUtf16(row.caption), 4200, y, 1155,
                          285, widestTarget); // the four alike
        l->setToolTip(t < 2 ? QString::fromUtf16(row.tip).mid(1) : QString::fromUtf16(row.tip));
        Label_Cv[std::size_t(5 + t)] = l;
    }
    Option1[0]->setChecked(true);
}

// The sample text, the list of fonts and the list of sizes.
void Cwiat::buildFontRows(QWidget* area) {
    Text_Cv = new QLineEdit(QStringLiteral("Шрифт"), area);
    Text_Cv->setObjectName(QStringLiteral("Text_Cv(0)"));
    Text_Cv->setAlignment(Qt::AlignCenter);
    Text_Cv->setReadOnly(true);
    Text_Cv->setToolTip(
        QStringLiteral("Полето илюстрира шрифт, размер на букви, цвят и фон на букви "));
    setTwipsGeometry(Text_Cv, 960, 3000, 1575, 405);

    List_font[0] = new QListWidget(area);
    List_font[0]->setObjectName(QStringLiteral("List_font(0)"));
    List_font[0]->setSortingEnabled(true);
    List_font[0]->setToolTip(QStringLiteral(" Определя избрания шрифт "));
    List_font[0]->setAccessibleName(QStringLiteral("Шрифт"));
    setTwipsGeometry(List_font[0], 240, 3480, 3135, 1485);
    connect(List_font[0], &QListWidget::currentRowChanged, this, [this] { Font_Click(); });

    Label_Cv[4] =
        label(area, "Label_Cv", 4, QStringLiteral("Размер на шрифта"), 3650, 3600, 1695, 375);
    Label_Cv[4]->setToolTip(QStringLiteral("Показва размера на буквите във формирания текст "));

    List_font[1] = new QListWidget(area);
    List_font[1]->setObjectName(QStringLiteral("List_font(1)"));
    List_font[1]->setToolTip(QStringLiteral(" Определя размера на буквите "));
    List_font[1]->setAccessibleName(QStringLiteral("Размер на шрифта"));
    for (int size : kFontSizes)
        List_font[1]->addItem(QString::number(size));
    setTwipsGeometry(List_font[1], 4080, 4200, 735, 630);
    connect(List_font[1], &QListWidget::currentRowChanged, this, [this] { Size_Click(); });
}

void Cwiat::Load_Dialog() {
    List_font[0]->clear();
    // Loaded before any row is chosen: the selections below run Font_Click and Size_Click, which
    // write into these values, and a later load would overwrite them.
    Dialog_Values = loadDialogValues(list_);
    List_font[0]->addItems(list_.mid(look::FirstFont));
    // The dialog's own font is chosen, not the one stored; of equal entries the last counts.
    const QList<QListWidgetItem*> same = List_font[0]->findItems(font().family(), Qt::MatchExactly);
    if (!same.isEmpty()) List_font[0]->setCurrentItem(same.back());

    QFont sample = Text_Cv->font();
    // Set directly, because a stored size that is not in the list selects no row and Size_Click
    // does not run.
    sample.setPointSizeF(Dialog_Values[look::FontSize]);
    Text_Cv->setFont(sample);
    const QList<QListWidgetItem*> size =
        List_font[1]->findItems(QString::number(Dialog_Values[look::FontSize]), Qt::MatchExactly);
    if (!size.isEmpty()) List_font[1]->setCurrentItem(size.front());

    setBackColour(picColor, std::uint32_t(Dialog_Values[look::FormColour]));
    // The colour numbers of the targets stand four apart: 4 * t + 3 gives 3, 7, 11 and 15.
    for (int t = 0; t < kColourTargets; ++t)
        setBackColour(Option1[std::size_t(t)],
                      std::uint32_t(Dialog_Values[std::size_t(4 * t + 3)]));
    setBackColour(Text_Cv, std::uint32_t(Dialog_Values[look::TextBack]));
    setForeColour(Text_Cv, std::uint32_t(Dialog_Values[look::TextFore]));
    Option1[0]->setChecked(true);
    // setSliders sends no signals, so the repaint has to be asked for.
    setSliders(targetComponents(Dialog_Values, 0));
    Update_Colour();
}

int Cwiat::selectedTarget() const {
    for (int t = 0; t < kColourTargets; ++t)
        if (Option1[std::size_t(t)]->isChecked()) return t;
    return 0;
}

void Cwiat::setSliders(const std::array<int, 3>& rgb) {
    // Each slider alone would mix a colour from the other two's old values.
    for (int i = 0; i < 3; ++i) {
        // The block ends with each turn of the loop; the caller must run Update_Colour once all
        // three sliders are set.
        const QSignalBlocker quiet(Slider1[std::size_t(i)]);
        Slider1[std::size_t(i)]->setValue(rgb[std::size_t(i)]);
    }
}

void Cwiat::Option1_Click(int t) {
    // The sliders take the target's own components first; otherwise Update_Colour would give it
    // the colour mixed for the previous one.
    setSliders(targetComponents(Dialog_Values, t));
    Update_Colour();
}

void Cwiat::Update_Colour() {
    for (int i = 0; i < 3; ++i)
        Label_ST[std::size_t(i)]->setText(QString::number(Slider1[std::size_t(i)]->value()));
    const int t = selectedTarget();
    Mixed_Colour =
        mixColour(Dialog_Values, t, Slider1[0]->value(), Slider1[1]->value(), Slider1[2]->value());
    const auto mixed = std::uint32_t(Mixed_Colour);
    // Target 0 repaints the dialog itself as a sample of the form. Target 3, the buttons, is
    // previewed only on its option button and on picColor.
    if (t == 0) setBackColour(this, mixed);
    if (t == 1) setBackColour(Text_Cv, mixed);
    if (t == 2) setForeColour(Text_Cv, mixed);
    setBackColour(Option1[std::size_t(t)], mixed);
    setBackColour(picColor, mixed);
    Label_Cv[3]->setText(colourCodeText(Mixed_Colour));
}

void Cwiat::Font_Click() {
    const int row = List_font[0]->currentRow();
    // Row -1 means no selection, as after the list is cleared.
    if (row < 0) return;
    QFont sample = Text_Cv->font();
    sample.setFamily(List_font[0]->item(row)->text());
    Text_Cv->setFont(sample);
    Dialog_Values[look::FontName] = row;
}

void Cwiat::Size_Click() {
    const int row = List_font[1]->currentRow();
    if (row < 0) return;
    QFont sample = Text_Cv->font();
    sample.setPointSizeF(List_font[1]->item(row)->text().toDouble());
    Text_Cv->setFont(sample);
    Dialog_Values[look::FontSize] =
        static_cast<std::int32_t>(roundHalfEven(Text_Cv->font().pointSizeF()));
}

void Cwiat::Save_Dialog() {
    // With no font selected an empty name is passed on.
    const QListWidgetItem* chosen = List_font[0]->currentItem();
    saveDialogValues(list_, Dialog_Values, chosen ? chosen->text() : QString());
    accept();
}

} // namespace izpit

#pragma once
// The colour and font dialog: mixes four colours of the main window from sliders and picks the
// text boxes' font and size, on a copy of the appearance list that only "Запис" writes back.

#include "appearance/appearance.h"

#include <QDialog>
#include <array>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QRadioButton;
class QSlider;

namespace izpit {

class Cwiat : public QDialog {
    Q_OBJECT
  public:
    // list is the main window's appearance list; it changes only on "Запис".
    Cwiat(QStringList& list, QWidget* parent = nullptr);

    QFrame* picColor = nullptr;
    std::array<QLabel*, 9> Label_Cv{};
    std::array<QSlider*, 3> Slider1{};
    std::array<QLabel*, 3> Label_ST{};
    std::array<QRadioButton*, 4> Option1{};
    QLineEdit* Text_Cv = nullptr; // Text_Cv(0), the sample
    std::array<QListWidget*, 2> List_font{};
    QAction* mnuZapis = nullptr;
    QAction* mnuOtkaz = nullptr;

    const DialogValues& values() const { return Dialog_Values; }

    void Load_Dialog();
    void Option1_Click(int t);
    void Update_Colour();
    void Font_Click();
    void Size_Click();
    void Save_Dialog();

  private:
    void buildDesign();
    QMenuBar* buildMenuBar();
    void buildColourRows(QWidget* area);
    void buildTargetRows(QWidget* area);
    void buildFontRows(QWidget* area);
    int selectedTarget() const;
    void setSliders(const std::array<int, 3>& rgb);

    QStringList& list_;
    DialogValues Dialog_Values{};
    std::int32_t Mixed_Colour = 0;
};

} // namespace izpit

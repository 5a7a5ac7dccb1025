#pragma once
// The test content: named lists of text rows and picture slots, addressed by the stored
// question number k. Read-only but for the justification slot (row 7 of Distrak(k)).

#include "content/limits.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>

namespace izpit {

// The families of lists, each indexed by a list number (0 for test-wide material, k for
// question k where the family is per question).
enum class ListName {
    List_awtori, // Text_wyp.List_awtori(0): identity; (1): start instructions
    Text_wyp,    // Text_wyp.Text_wyp(0): introduction; (k): row 0 help, row 1 question text
    Distrak,   // Test_Dis.Distrak(0): literature; (k): row 0 help, rows 1.. options, row 7 argument
    Text_Opis, // text_dop.Text_Opis(0): material; (k): row 0 information, rows 1.. explanation
    Otgowori,  // Test_Dis.Otgowori(0): masks, (1): weights; row k for question k
    GraW_Flags, // Test_GraW.Grafika_Spi(0): question picture flags
    GraO_Flags, // Test_GraO.Grafika_Spi(0): explanation picture flags
};

enum class PictureStore { Test_GraW, Test_GraO };

constexpr int kJustificationRow = 7;

// Identity rows of List_awtori(0).
enum IdentityRow {
    SubjectRow = 0,
    ThemeRow = 1,
    CreditRow = 2,
    CodeRow = 3,
    QuestionsRow = 4,
    OptionsRow = 5
};

// One question as the run reads it, gathered from the lists above (which stay the store's
// form: the loader fills them row for row).
struct QuestionView {
    QString help;                                 // Text_wyp(k) row 0
    QString text;                                 // Text_wyp(k) row 1
    QString answerHelp;                           // Distrak(k) row 0
    std::array<QString, kMaxOptions + 1> options; // Distrak(k) rows 1..6, by option number
    QString info;                                 // Text_Opis(k) row 0
    QStringList explanation;                      // Text_Opis(k) rows 1..
    QString mask;                                 // Otgowori(0) row k: "1" marks a right option
    QString weight;                               // Otgowori(1) row k, as written
    QString pictureFlag;                          // Grafika_Spi(0) row k of Test_GraW
    QString explanationPictureFlag;               // Grafika_Spi(0) row k of Test_GraO
};

class ContentStore {
  public:
    // Question k (1..kQuestionSlots); empty texts for a question the test does not have.
    QuestionView question(int k) const;

    int rowCount(ListName list, int index) const;
    // Empty text at or beyond the row count.
    QString row(ListName list, int index, int row) const;
    const QStringList& rows(ListName list, int index) const;
    // True when the slot holds a picture (decoded or not yet).
    bool hasPicture(PictureStore store, int k) const;
    // Decoded on first use from the compressed bytes, then kept. An empty slot, or bytes that
    // do not decode, give a null image.
    const QImage& picture(PictureStore store, int k) const;
    bool isDecoded(PictureStore store, int k) const;

    QString justification(int k) const;
    void setJustification(int k, const QString& text);

    // Used by the loader.
    void setRows(ListName list, int index, QStringList rows);
    void setPicture(PictureStore store, int k, QImage image);
    // The compressed file bytes (JPEG or PNG); decoded when first shown.
    void setPictureData(PictureStore store, int k, QByteArray bytes);

  private:
    static quint32 key(ListName list, int index) {
        return (static_cast<quint32>(list) << 16) | static_cast<quint16>(index);
    }
    struct Slot {
        QByteArray bytes;
        QImage image;
        bool decoded = false;
    };
    Slot* slot(PictureStore store, int k) const;

    QHash<quint32, QStringList> lists_;
    // Decoding fills the image of a slot: a cache behind the read-only interface.
    mutable std::array<Slot, kQuestionSlots + 1> questionPictures_;
    mutable std::array<Slot, kQuestionSlots + 1> explanationPictures_;
    std::array<QString, kQuestionSlots + 1> justification_;
};

} // namespace izpit

/*
 * Prints a test as an A4 PDF: one or more variants with questions and answers reordered, then the
 * answer key of each. A variant holds only numbers that refer back to the source, and both the
 * drawing and the key work from the same variant, which keeps the printed letters and the key in
 * step. The order depends on nothing but the test's code, the variant number and the shape of the
 * test, so printing again gives the same papers. Drawing moves down the page through one shared
 * vertical position, which each step advances after checking that there is room.
 */
#include "bank/paper.h"

#include "bank/text.h"
#include "lang/basic.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <random>

namespace izpit {

using namespace Qt::Literals::StringLiterals;

namespace {

// Stable across runs and systems (qHash is seeded per process).
quint32 stableHash(const QString& text) {
    // FNV-1a, applied to whole UTF-16 units instead of bytes. Unsigned overflow wraps by
    // definition, so the result is the same on every platform.
    quint32 h = 2166136261u;
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

// Fisher-Yates with the generator's own numbers: std::shuffle may differ between libraries.
template <typename T> void shuffle(QList<T>& list, std::mt19937& random) {
    // Four items take three draws, with j from 0..3, then 0..2, then 0..1; a list of one or none
    // takes no draw. Changing the number or order of draws changes the order of papers already
    // printed.
    for (qsizetype i = list.size() - 1; i > 0; --i) {
        const auto j = static_cast<qsizetype>(random() % static_cast<quint32>(i + 1));
        std::swap(list[i], list[j]);
    }
}

int optionCount(const TestSource& s, const SourceQuestion& q) {
    // A count set for the whole test wins over the question's own list, so it can exceed the
    // number of texts the question has.
    return s.options() > 0 ? s.options() : static_cast<int>(q.options.size());
}

} // namespace

// Number 0 keeps the order of the source; higher numbers shuffle, each from its own seed.
PaperVariant paperVariant(const TestSource& source, int number) {
    PaperVariant v;
    v.number = number;
    std::mt19937 random(stableHash(source.code) + static_cast<quint32>(number) * 7919u);
    for (qsizetype i = 0; i < source.questions.size(); ++i) {
        PaperQuestion q;
        q.question = static_cast<int>(i);
        for (int p = 1; p <= optionCount(source, source.questions[i]); ++p)
            q.options.append(p);
        // One generator serves the whole variant: first the options of each question in source
        // order, then the questions. A question added to the source therefore changes the draws
        // that follow it.
        if (number > 0) shuffle(q.options, random);
        v.questions.append(q);
    }
    if (number > 0) shuffle(v.questions, random);
    return v;
}

QList<KeyRow> paperKey(const TestSource& source, const PaperVariant& variant) {
    QList<KeyRow> rows;
    for (qsizetype n = 0; n < variant.questions.size(); ++n) {
        const PaperQuestion& pq = variant.questions[n];
        const SourceQuestion& q = source.questions[pq.question];
        QStringList letters;
        // Letters go by printed place, rightness by the source number. If the options are printed
        // as 3, 1, 2 and number 1 is right, the key shows the second letter.
        for (qsizetype i = 0; i < pq.options.size(); ++i)
            if (q.isRight(pq.options[i])) letters.append(optionLetter(static_cast<int>(i) + 1));
        rows.append({static_cast<int>(n) + 1, letters.join(u", "_s), q.weight});
    }
    return rows;
}

namespace {

constexpr int kDpi = 300;

// Converts to device units, cutting off the fraction: 8 mm is 94.49, so 94. It holds only while
// the writer's resolution is kDpi.
int mm(double millimetres) {
    return static_cast<int>(millimetres * kDpi / 25.4);
}

class Paper {
  public:
    // The page size is read once and the first footer drawn at once, so the layout must be set and
    // the painter begun beforehand. The 8 mm taken off the height are the strip for the footer.
    Paper(QPdfWriter& writer, QPainter& painter)
        : writer_(writer), p_(painter), width_(writer.width()), height_(writer.height() - mm(8)) {
        normal_.setFamilies({u"DejaVu Sans"_s, u"Arial"_s, u"Liberation Sans"_s});
        normal_.setPointSizeF(11);
        bold_ = normal_;
        bold_.setBold(true);
        title_ = bold_;
        title_.setPointSizeF(15);
        small_ = normal_;
        small_.setPointSizeF(9);
        small_.setItalic(true);
        footer();
    }

    void newPage() {
        writer_.newPage();
        y_ = 0;
        ++page_;
        footer();
    }

    // Room for h more, on a new page when this one is too full (unless it is still empty).
    void room(int h) {
        // Without the test for an empty page, a block taller than the page would leave a blank one
        // before it.
        if (y_ > 0 && y_ + h > height_) newPage();
    }

    int height(const QFont& font, int w, const QString& text) const {
        // Measured against the writer, because the same point size takes up far more units at its
        // resolution than on a screen. The very tall rectangle leaves wrapping limited by width
        // alone.
        const QFontMetrics m(font, &writer_);
        return m.boundingRect(QRect(0, 0, w, 1 << 20), Qt::TextWordWrap, text).height();
    }

    // Returns the height used but leaves y_ alone, so that two texts can stand side by side, as a
    // question and its number do.
    int draw(const QFont& font, int x, int w, const QString& text, int flags = Qt::AlignLeft) {
        p_.setFont(font);
        const int h = height(font, w, text);
        p_.drawText(QRect(x, y_, w, h), flags | Qt::TextWordWrap, text);
        return h;
    }

    void header(const TestSource& s, int variant) {
        y_ += draw(title_, 0, width_, s.subject + s.theme, Qt::AlignHCenter);
        if (variant > 0)
            y_ += draw(bold_, 0, width_, u"Вариант %1"_s.arg(variant), Qt::AlignHCenter);
        y_ += mm(6);
        // Lines to write on: name, number in class, class.
        const QFontMetrics m(normal_, &writer_);
        // Drawing text at a point takes the baseline, not the top, hence the ascent.
        const int base = y_ + m.ascent();
        p_.setFont(normal_);
        // The writing line runs from just after the label to the end of the field, so a longer
        // label shortens the line and not the layout.
        auto field = [&](int x, int w, const QString& label) {
            p_.drawText(x, base, label);
            const int from = x + m.horizontalAdvance(label) + mm(1);
            p_.drawLine(from, base + mm(1), x + w, base + mm(1));
        };
        field(0, width_ * 58 / 100, u"Име:"_s);
        field(width_ * 62 / 100, width_ * 14 / 100, u"№"_s);
        field(width_ * 80 / 100, width_ * 20 / 100, u"Клас:"_s);
        y_ += m.height() + mm(5);
        y_ += draw(small_, 0, width_,
                   u"Отбележете с „X“ квадратчето пред верния отговор. Където е казано, верните "
                   u"отговори са няколко."_s);
        y_ += mm(3);
        p_.drawLine(0, y_, width_, y_);
        y_ += mm(5);
    }

    // Adds up the height of the whole question first, so that it moves to a new page in one piece.
    // The later calls to room matter for a question taller than a page, which then breaks between
    // its parts.
    void question(const TestSource& s, const PaperQuestion& pq, int number) {
        const SourceQuestion& q = s.questions[pq.question];
        const int indent = mm(8), box = mm(3.6), gap = mm(2.5);
        const int textWidth = width_ - indent;
        const QString numberText = QString::number(number) + u'.';
        QString text = q.text;
        const bool several = q.rightCount() > 1;
        QImage picture;
        if (!q.picture.isEmpty()) picture = QImage::fromData(s.pictures.value(q.picture));
        QSize pictureSize;
        // Fits the picture within 110 by 65 mm, enlarging small ones too: 400x300 pixels become
        // 1022x767 units.
        if (!picture.isNull())
            pictureSize =
                picture.size().scaled(std::min(textWidth, mm(110)), mm(65), Qt::KeepAspectRatio);
        QStringList options;
        // The letter follows the printed place, the text the source number, which starts at 1. An
        // option the question has no text for is printed with its letter alone.
        for (qsizetype i = 0; i < pq.options.size(); ++i)
            options.append(optionLetter(static_cast<int>(i) + 1) + u") "_s +
                           q.options.value(pq.options[i] - 1));
        const int optionWidth = textWidth - box - gap;
        int total = height(bold_, textWidth, text) + mm(2);
        if (several) total += height(small_, textWidth, {}) + mm(1);
        if (!picture.isNull()) total += pictureSize.height() + mm(2);
        for (const QString& o : options)
            total += std::max(box, height(normal_, optionWidth, o)) + mm(1.5);
        room(total);

        p_.setFont(bold_);
        draw(bold_, 0, indent, numberText);
        y_ += draw(bold_, indent, textWidth, text) + mm(2);
        if (several)
            y_ += draw(small_, indent, textWidth, u"(Верните отговори са няколко.)"_s) + mm(1);
        if (!picture.isNull()) {
            room(pictureSize.height());
            p_.drawImage(QRect(QPoint(indent, y_), pictureSize), picture);
            y_ += pictureSize.height() + mm(2);
        }
        const QFontMetrics m(normal_, &writer_);
        for (const QString& o : options) {
            const int h = std::max(box, height(normal_, optionWidth, o));
            room(h);
            // Centres the box on the first line of the answer, even when the text wraps to more
            // lines; a box taller than the line starts level with it.
            const int top = y_ + std::max(0, (m.height() - box) / 2);
            p_.setPen(QPen(Qt::black, mm(0.25)));
            p_.drawRect(indent, top, box, box);
            draw(normal_, indent + box + gap, optionWidth, o);
            y_ += h + mm(1.5);
        }
        y_ += mm(4);
    }

    void key(const TestSource& s, const PaperVariant& v) {
        newPage();
        QString title = u"Ключ с верните отговори: "_s + s.subject + s.theme;
        if (v.number > 0) title += u", вариант %1"_s.arg(v.number);
        y_ += draw(title_, 0, width_, title) + mm(6);
        // Four edges for three cells; the last edge is also where the row lines end.
        const int columns[] = {0, mm(30), mm(110), mm(140)};
        const QFontMetrics m(normal_, &writer_);
        const int row = m.height() + mm(2);
        auto line = [&](const QFont& font, const QString& a, const QString& b, const QString& c) {
            // Must come before the font is set: a new page draws its footer and leaves the painter
            // with the footer's font.
            room(row);
            p_.setFont(font);
            const QString cells[] = {a, b, c};
            for (int i = 0; i < 3; ++i)
                p_.drawText(QRect(columns[i] + mm(2), y_, columns[i + 1] - columns[i] - mm(4), row),
                            Qt::AlignVCenter | Qt::AlignLeft, cells[i]);
            p_.drawLine(0, y_ + row, columns[3], y_ + row);
            y_ += row;
        };
        line(bold_, u"Въпрос"_s, u"Верни отговори"_s, u"Тежест"_s);
        double sum = 0;
        for (const KeyRow& r : paperKey(s, v)) {
            line(normal_, QString::number(r.number), r.letters, r.weight);
            sum += numericValue(r.weight);
        }
        y_ += mm(4);
        y_ += draw(normal_, 0, width_, u"Общо точки: %1"_s.arg(sum));
    }

  private:
    void footer() {
        p_.setFont(small_);
        // Starts 3 mm below the usable height and is 5 mm tall, which fills the 8 mm kept free by
        // the constructor.
        p_.drawText(QRect(0, height_ + mm(3), width_, mm(5)), Qt::AlignHCenter,
                    u"— %1 —"_s.arg(page_));
    }

    QPdfWriter& writer_;
    QPainter& p_;
    int width_, height_;
    // The next free position, from the top of the printable area.
    int y_ = 0;
    // Runs on through all variants and keys; it does not restart with each paper.
    int page_ = 1;
    QFont normal_, bold_, title_, small_;
};

} // namespace

// Returns an empty string on success and otherwise the message to show.
QString writePaper(const TestSource& source, const QString& pdfPath, int variants) {
    if (source.questions.isEmpty()) return u"тестът няма въпроси"_s;
    QPdfWriter writer(pdfPath);
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 15, 18, 15), QPageLayout::Millimeter));
    writer.setTitle(source.subject + source.theme);
    writer.setCreator(u"Изпит"_s);
    QPainter painter;
    if (!painter.begin(&writer)) return u"файлът „%1“ не може да бъде записан"_s.arg(pdfPath);
    Paper paper(writer, painter);
    QList<PaperVariant> list;
    // Zero or fewer variants means one paper in source order, without a variant heading; the loop
    // below then does nothing. For 2 the list holds variants 1 and 2.
    if (variants <= 0) list.append(paperVariant(source, 0));
    for (int v = 1; v <= variants; ++v)
        list.append(paperVariant(source, v));
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The first paper uses the page that is already open.
        if (i > 0) paper.newPage();
        paper.header(source, list[i].number);
        for (qsizetype n = 0; n < list[i].questions.size(); ++n)
            paper.question(source, list[i].questions[n], static_cast<int>(n) + 1);
    }
    // Keys come after all the papers, each on a page of its own, so they can be separated from
    // what the pupils get.
    for (const PaperVariant& v : list)
        paper.key(source, v);
    // Ending the painter completes the document, so a failure can still show up here after all the
    // drawing.
    if (!painter.end()) return u"файлът „%1“ не може да бъде записан"_s.arg(pdfPath);
    return {};
}

} // namespace izpit

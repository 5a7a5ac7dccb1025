/*
 * Writes test folders for the benchmarks to open: a test.toml of kQuestionSlots questions and the
 * picture files it names. BigTest does this in its constructor, into a temporary folder that goes
 * when the object does, so the object must outlive every use of path(). FullTest keeps no state:
 * write() fills a folder the caller names and leaves it for later runs. It first tries out how
 * much noise brings each format to the wanted size, then draws the questions' pictures with that
 * noise. In both, a picture's colours follow from its number, so they differ within a test and
 * repeat from run to run.
 */
#pragma once
// A test source of the largest size a source may have: 40 questions, each with a picture and an
// explanation picture, written into a temporary folder.
#include "content/limits.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <random>

namespace izpit::bench {

class BigTest {
  public:
    BigTest() {
        QString toml =
            QStringLiteral(
                "[test]\nsubject = \"Проба - \"\ntheme = \"Голям тест\"\ncredit = \"Изпит\"\n"
                "code = \"golqm\"\nquestions = \"%1\"\noptions = \"4\"\nremarks = [\"\", "
                "\"Начало\"]\n"
                "introduction = [\"Въведение\"]\nliterature = [\"Литература\"]\nmaterial = "
                "[\"М\"]\n")
                .arg(kQuestionSlots);
        for (int q = 1; q <= kQuestionSlots; ++q) {
            // Two digits with a leading zero: q01.jpg, e01.jpg.
            const QString pic = QStringLiteral("q%1.jpg").arg(q, 2, 10, QLatin1Char('0'));
            const QString expl = QStringLiteral("e%1.jpg").arg(q, 2, 10, QLatin1Char('0'));
            picture(q).save(dir_.filePath(pic), "JPEG", 85);
            // The 100 added to the seed gives the explanation other colours than the question: for
            // q = 1 the first hue is 37 in one and 3737 % 360 = 137 in the other.
            picture(q + 100).save(dir_.filePath(expl), "JPEG", 85);
            // The right answer is the second option, which the mask's second sign marks: question
            // 5 offers 5, 6, 7, 8 and is answered by 6. Options and mask must be changed together.
            toml += QStringLiteral("\n[[question]]\ntext = \"Въпрос %1: колко е %1 + 1?\"\n"
                                   "options = [\"%1\", \"%2\", \"%3\", \"%4\"]\n"
                                   "explanation = [\"Верен отговор: %2\"]\nmask = \"0100000\"\n"
                                   "weight = \"1\"\npicture = \"%5\"\n"
                                   "explanation_picture = \"%6\"\n"
                                   "explanation_picture_flag = \"1\"\n")
                        .arg(q)
                        .arg(q + 1)
                        .arg(q + 2)
                        .arg(q + 3)
                        .arg(pic, expl);
        }
        QFile f(dir_.filePath(QStringLiteral("test.toml")));
        if (f.open(QIODevice::WriteOnly)) f.write(toml.toUtf8());
    }
    QString path() const { return dir_.path(); }

  private:
    // A drawing of the shipped pictures' size, with gradients so that it compresses like one.
    static QImage picture(int seed) {
        QImage image(640, 480, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 640, 480);
        // Hues run from 0 to 359, hence the remainder: seed 10 goes from 370 % 360 = 10 to 910 %
        // 360 = 190.
        g.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 200, 230));
        g.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 120, 90));
        p.fillRect(image.rect(), g);
        p.setPen(Qt::black);
        for (int i = 0; i < 12; ++i)
            p.drawEllipse(QPoint(40 + i * 50, 240), 30 + seed % 20, 60);
        return image;
    }
    QTemporaryDir dir_;
};

// The editor's full test: 40 questions, each with a picture of about 1 MB as a teacher's camera
// or screen gives it, JPEG (1600 x 1200) and PNG (1024 x 768) in turn, noise over gradients so
// that each compresses like a photograph; without pictures, the same questions alone. Written into
// folder once and found there the next time; returns false when it cannot be written.
class FullTest {
  public:
    static constexpr QSize kJpegSize{1600, 1200};
    static constexpr QSize kPngSize{1024, 768};
    static constexpr qsizetype kPictureBytes = 1024 * 1024;

    static bool write(const QString& folder, bool pictures = true) {
        // Only the presence of test.toml is looked at, not whether it was written with pictures,
        // so the full and the bare test need folders of their own. The file is written last, so a
        // picture that fails leaves none and the next call starts again.
        if (QFile::exists(folder + QStringLiteral("/test.toml"))) return true;
        if (!QDir().mkpath(folder)) return false;
        QString toml = QStringLiteral("[test]\nsubject = \"Проба\"\ntheme = \"Пълен тест\"\n"
                                      "credit = \"Изпит\"\ncode = \"PALEN\"\nquestions = \"%1\"\n"
                                      "options = \"4\"\nremarks = [\"\", \"Начало\"]\n")
                           .arg(kQuestionSlots);
        // The noise that brings each format to about 1 MB, found on one picture.
        const int jpegNoise = pictures ? noiseFor("JPEG", kJpegSize) : 0;
        // Searched for apart from JPEG: PNG keeps all the noise and has fewer pixels, so it
        // reaches the size at another strength. A bare test skips both searches, which encode
        // several pictures each.
        const int pngNoise = pictures ? noiseFor("PNG", kPngSize) : 0;
        for (int q = 1; q <= kQuestionSlots; ++q) {
            // Odd questions are JPEG and even ones PNG. The editor's benchmarks read q01.jpg and
            // q02.png by name, so they depend on this turn and on the two digits.
            const bool png = q % 2 == 0;
            const QString name = QStringLiteral("q%1.%2")
                                     .arg(q, 2, 10, QLatin1Char('0'))
                                     .arg(png ? QStringLiteral("png") : QStringLiteral("jpg"));
            if (pictures) {
                QFile f(folder + u'/' + name);
                if (!f.open(QIODevice::WriteOnly) ||
                    f.write(png ? encoded(photo(q, pngNoise, kPngSize), "PNG")
                                : encoded(photo(q, jpegNoise, kJpegSize), "JPEG")) < 0)
                    return false;
            }
            toml += QStringLiteral("\n[[question]]\ntext = \"Въпрос %1: колко е %1 + 1?\"\n"
                                   "options = [\"%1\", \"%2\", \"%3\", \"%4\"]\n"
                                   "explanation = [\"Верен отговор: %2\"]\nmask = \"0100000\"\n"
                                   "weight = \"1\"\n")
                        .arg(q)
                        .arg(q + 1)
                        .arg(q + 2)
                        .arg(q + 3);
            // Added last but still part of this question's table, which ends where the next
            // [[question]] begins.
            if (pictures) toml += QStringLiteral("picture = \"%1\"\n").arg(name);
        }
        QFile f(folder + QStringLiteral("/test.toml"));
        return f.open(QIODevice::WriteOnly) && f.write(toml.toUtf8()) > 0;
    }

  private:
    static QImage photo(int seed, int noise, QSize size) {
        const int width = size.width();
        const int height = size.height();
        QImage image(size, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the pixels are changed through scanLine()
            // below.
            QPainter p(&image);
            QLinearGradient g(0, 0, width, height);
            g.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 200, 230));
            g.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 120, 90));
            p.fillRect(image.rect(), g);
            p.setPen(QPen(Qt::black, 6));
            for (int i = 0; i < 12; ++i)
                p.drawEllipse(QPoint(100 + i * 120, height / 2), 60 + seed % 40, 300);
        }
        // Seeded with the picture's number, so the noise repeats too. The engine turns a seed of
        // 0, which noiseFor() uses, into 1.
        std::minstd_rand random(static_cast<unsigned>(seed));
        std::uniform_int_distribution<int> delta(-noise, noise);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // Both ends of -noise to noise can be drawn, and each channel draws for itself, so
                // the noise is coloured. The clamp keeps a bright or dark gradient from leaving 0
                // to 255.
                const auto at = [&](int c) { return std::clamp(c + delta(random), 0, 255); };
                line[x] = qRgb(at(qRed(line[x])), at(qGreen(line[x])), at(qBlue(line[x])));
            }
        }
        return image;
    }
    static QByteArray encoded(const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The view compares the characters of the name; comparing two char pointers would compare
        // addresses. -1 leaves PNG at its default compression.
        image.save(&buffer, format, format == QByteArrayView("JPEG") ? 90 : -1);
        return bytes;
    }
    // Halves the range until low and high are neighbours: from 0 to 128 that takes seven
    // encodings. It relies on the bytes growing with the noise. If 64 is enough, high becomes 64;
    // if 32 is then too little, low becomes 32, and 48 is tried next. high is returned as the
    // least noise found to reach kPictureBytes; 128 itself is taken as enough without a try. Other
    // seeds come out near that size, not exactly at it.
    static int noiseFor(const char* format, QSize size) {
        int low = 0;
        int high = 128;
        while (high - low > 1) {
            const int mid = (low + high) / 2;
            (encoded(photo(0, mid, size), format).size() < kPictureBytes ? low : high) = mid;
        }
        return high;
    }
};

} // namespace izpit::bench

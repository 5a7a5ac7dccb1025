/*
 * Writes a complete test source to disk for the benchmarks to load. The constructor does all the
 * work: for each question it draws and saves two JPEGs and appends the question's table to the
 * TOML text, which is written out last. Callers pass path() to the loader and must keep the object
 * alive meanwhile, since the temporary folder is deleted with it.
 */
#pragma once
// A test source of the largest size a source may have: 40 questions, each with a picture and an
// explanation picture, written into a temporary folder.
#include "content/limits.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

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
            // Padded to two digits, so question 7 gets q07.jpg; the same string goes into the TOML
            // below.
            const QString pic = QStringLiteral("q%1.jpg").arg(q, 2, 10, QLatin1Char('0'));
            const QString expl = QStringLiteral("e%1.jpg").arg(q, 2, 10, QLatin1Char('0'));
            picture(q).save(dir.filePath(pic), "JPEG", 85);
            // Adding 100 to the seed turns both gradient hues by 100 degrees, so the two pictures
            // of a question differ.
            picture(q + 100).save(dir.filePath(expl), "JPEG", 85);
            // Question 7 offers 7, 8, 9 and 10; the right answer, 8, is second, as the mask's
            // second digit marks.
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
        QFile f(dir.filePath(QStringLiteral("test.toml")));
        if (f.open(QIODevice::WriteOnly)) f.write(toml.toUtf8());
    }
    QString path() const { return dir.path(); }

  private:
    // A drawing of the shipped pictures' size, with gradients so that it compresses like one.
    static QImage picture(int seed) {
        QImage image(640, 480, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 640, 480);
        g.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 200, 230));
        g.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 120, 90));
        p.fillRect(image.rect(), g);
        p.setPen(Qt::black);
        // Centres run from x = 40 to 590, so even the widest radius, 49, ends at 639, inside the
        // image.
        for (int i = 0; i < 12; ++i)
            p.drawEllipse(QPoint(40 + i * 50, 240), 30 + seed % 20, 60);
        return image;
    }
    QTemporaryDir dir;
};

} // namespace izpit::bench

#pragma once
// A picture of the test: a preview with its size, and a file chosen, pasted or dropped.

#include <QByteArray>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace izpit {

class PictureCache;

class PictureField : public QWidget {
    Q_OBJECT
  public:
    // name: the field's name for a screen reader and the object names of its buttons.
    PictureField(const QString& name, const QString& objectName, QWidget* parent = nullptr);

    // The picture's file name and bytes, or empty for none.
    void show(const QString& fileName, const QByteArray& bytes);
    // Where the small copies of pictures come from; without one, each is decoded when shown.
    void setCache(PictureCache* cache) { cache_ = cache; }

    // Chooses a picture file; a file dialog unless a test puts its own.
    std::function<QString()> chooseFile;

    // Tries bytes as the picture (from a file, the clipboard or a drop).
    void offer(const QByteArray& bytes);

  signals:
    void picked(const QByteArray& bytes);
    void cleared();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void pickFile();
    void paste();

    QLabel* preview_;
    QLabel* note_;
    QPushButton* remove_;
    PictureCache* cache_ = nullptr;
    // What is shown, so that showing it again after an edit elsewhere costs nothing.
    QString shownName_;
    QByteArray shownBytes_;
    bool shown_ = false;
};

// The question picture panel of the program at its design size, in pixels at 96 dpi: a larger
// picture is scrolled or opened enlarged there.
constexpr int kPanelWidth = 227;
constexpr int kPanelHeight = 223;

} // namespace izpit

/*
 * Shows one picture with its name and size, and takes a new one from a file dialog, the clipboard
 * or a drop. All three ways read the picture into bytes and end in offer(), which sends them out
 * by picked. The field doesn't put a picked picture on screen itself: the preview changes only
 * when show() is called with a file name and bytes. After the constructor's own call, that is left
 * to the code that uses the field.
 */
#include "picture_field.h"

#include "picture_cache.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace izpit {

namespace {

// In bytes, 16 MiB; a file of exactly this size is still read.
constexpr qint64 kLargestFile = 16 * 1024 * 1024;

// Gives empty bytes for a file that is too large or doesn't open, and offer() drops these, so a
// failed read leaves the field as it was. The size is checked first, so that a huge file is never
// loaded.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (f.size() > kLargestFile || !f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace

PictureField::PictureField(const QString& name, const QString& objectName, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    setAccessibleName(name);
    setAcceptDrops(true);
    preview_ = new QLabel(this);
    preview_->setObjectName(objectName + QStringLiteral("Preview"));
    preview_->setMinimumSize(kPreviewSize);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    note_ = new QLabel(this);
    note_->setObjectName(objectName + QStringLiteral("Note"));
    note_->setWordWrap(true);
    auto* choose = new QPushButton(QStringLiteral("Избери файл..."), this);
    choose->setObjectName(objectName + QStringLiteral("Choose"));
    choose->setAccessibleName(name + QStringLiteral(": избери файл"));
    auto* paste = new QPushButton(QStringLiteral("Постави"), this);
    paste->setObjectName(objectName + QStringLiteral("Paste"));
    paste->setAccessibleName(name + QStringLiteral(": постави от клипборда"));
    remove_ = new QPushButton(QStringLiteral("Махни"), this);
    remove_->setObjectName(objectName + QStringLiteral("Remove"));
    remove_->setAccessibleName(name + QStringLiteral(": махни"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(choose);
    buttons->addWidget(paste);
    buttons->addWidget(remove_);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(preview_);
    row->addLayout(buttons);
    row->addStretch();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addWidget(note_);

    connect(choose, &QPushButton::clicked, this, &PictureField::pickFile);
    connect(paste, &QPushButton::clicked, this, &PictureField::paste);
    connect(remove_, &QPushButton::clicked, this, &PictureField::cleared);
    // shown_ is still false here, so this first call gets past the early return and draws the
    // empty state.
    show(QString(), QByteArray());
}

void PictureField::show(const QString& fileName, const QByteArray& bytes) {
    // Compares the address of the bytes, not their content, so a repeated call costs no decoding.
    // shownBytes_ holds its share of the data, so the address can't pass to another picture
    // meanwhile. Equal bytes in a separate copy are drawn again.
    if (shown_ && fileName == shownName_ && bytes.isSharedWith(shownBytes_)) return;
    shown_ = true;
    shownName_ = fileName;
    shownBytes_ = bytes;
    // Goes by the name alone, so a picture that is missing or doesn't read can still be removed.
    remove_->setEnabled(!fileName.isEmpty());
    if (fileName.isEmpty()) {
        preview_->setPixmap({});
        preview_->setText(QStringLiteral("Няма картинка.\nПуснете тук файл JPEG или PNG."));
        note_->clear();
        return;
    }
    // Either way the small copy is ready on return; without a cache it is decoded at each change.
    const SmallPicture small = cache_ ? cache_->get(bytes) : PictureCache::make(bytes);
    if (!small.readable()) {
        preview_->setPixmap({});
        preview_->setText(QStringLiteral("Картинката %1 липсва или не се чете").arg(fileName));
        note_->clear();
        return;
    }
    preview_->setPixmap(QPixmap::fromImage(small.image));
    // The picture's own size, not the preview's: a 4000 × 3000 photograph is drawn at 200 × 150
    // but noted as 4000 × 3000.
    const QSize size = small.size;
    QString note =
        QStringLiteral("%1, %2 × %3 точки").arg(fileName).arg(size.width()).arg(size.height());
    if (size.width() > kPanelWidth || size.height() > kPanelHeight)
        note += QStringLiteral(": по-голяма от полето за картинка в теста (%1 × %2), ученикът "
                               "ще я превърта или ще я отвори в голям изглед")
                    .arg(kPanelWidth)
                    .arg(kPanelHeight);
    note_->setText(note);
    preview_->setAccessibleName(note);
}

void PictureField::offer(const QByteArray& bytes) {
    if (!bytes.isEmpty()) emit picked(bytes);
}

void PictureField::pickFile() {
    const QString path =
        chooseFile ? chooseFile()
                   : QFileDialog::getOpenFileName(this, QStringLiteral("Картинка"), {},
                                                  QStringLiteral("Картинки (*.jpg *.jpeg *.png)"));
    if (!path.isEmpty()) offer(readFile(path));
}

void PictureField::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return;
    // A local file goes before image data, so its own bytes are kept instead of a new PNG. Only
    // the first address counts, and if that file can't be read, the image data isn't tried.
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile())
        return offer(readFile(data->urls().first().toLocalFile()));
    if (!data->hasImage()) return;
    // A pasted picture has no file: it is kept as PNG, which loses nothing.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.save(&buffer, "PNG")) offer(png);
}

void PictureField::dragEnterEvent(QDragEnterEvent* event) {
    // Without accepting here, Qt would not deliver the drop.
    if (event->mimeData()->hasUrls() || event->mimeData()->hasImage())
        event->acceptProposedAction();
}

void PictureField::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) {
        offer(readFile(data->urls().first().toLocalFile()));
        event->acceptProposedAction();
    }
}

} // namespace izpit

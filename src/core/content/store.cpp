/*
 * Keeps the test's rows in a hash keyed by list and index, and its pictures in two arrays of slots
 * indexed by question number. The loader fills it through the set methods; readers take single
 * rows, or a whole question gathered by question(). Missing lists, rows and slots give empty
 * values, so readers need no check of their own. Justifications are held apart from the rows,
 * since they can change after loading.
 */
#include "content/store.h"

#include <QBuffer>
#include <QImageReader>

namespace izpit {

QuestionView ContentStore::question(int k) const {
    QuestionView q;
    q.help = row(ListName::Text_wyp, k, 0);
    q.text = row(ListName::Text_wyp, k, 1);
    q.answerHelp = row(ListName::Distrak, k, 0);
    // Options are numbered from 1, so options[0] stays empty.
    for (int i = 1; i <= kMaxOptions; ++i)
        q.options[std::size_t(i)] = row(ListName::Distrak, k, i);
    q.info = row(ListName::Text_Opis, k, 0);
    q.explanation = rows(ListName::Text_Opis, k).mid(1);
    q.mask = row(ListName::Otgowori, 0, k);
    q.weight = row(ListName::Otgowori, 1, k);
    q.pictureFlag = row(ListName::GraW_Flags, 0, k);
    q.explanationPictureFlag = row(ListName::GraO_Flags, 0, k);
    return q;
}

namespace {
// rows() and picture() return references, so what they give for a missing entry must outlive the
// call.
const QStringList kNoRows;
const QImage kNoPicture;
QByteArray pictureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\xff\xd8")) return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("\x89PNG")) return QByteArrayLiteral("png");
    return {};
}
bool isSlot(int k) {
    return k >= 0 && k <= kQuestionSlots;
}
} // namespace

int ContentStore::rowCount(ListName list, int index) const {
    return static_cast<int>(rows(list, index).size());
}

const QStringList& ContentStore::rows(ListName list, int index) const {
    const auto it = lists_.constFind(key(list, index));
    return it == lists_.constEnd() ? kNoRows : *it;
}

QString ContentStore::row(ListName list, int index, int row) const {
    // A question's row 7 comes from justification_, which may have changed since loading; rows()
    // and rowCount() still tell of the list as loaded.
    if (list == ListName::Distrak && row == kJustificationRow && index >= 1)
        return justification(index);
    const QStringList& r = rows(list, index);
    return row >= 0 && row < r.size() ? r[row] : QString();
}

ContentStore::Slot* ContentStore::slot(PictureStore store, int k) const {
    if (!isSlot(k)) return nullptr;
    return &(store == PictureStore::Test_GraW ? questionPictures_[k] : explanationPictures_[k]);
}

bool ContentStore::hasPicture(PictureStore store, int k) const {
    const Slot* s = slot(store, k);
    return s && (!s->bytes.isEmpty() || !s->image.isNull());
}

const QImage& ContentStore::picture(PictureStore store, int k) const {
    Slot* s = slot(store, k);
    if (!s) return kNoPicture;
    if (!s->decoded) {
        QBuffer buffer(&s->bytes);
        // Named by its first bytes, the decoder is found without asking every one there is.
        QImageReader reader(&buffer, pictureFormat(s->bytes));
        s->image = reader.read();
        // Set after a failed read too, so bytes that do not decode are tried once and the null
        // image is kept.
        s->decoded = true;
    }
    return s->image;
}

bool ContentStore::isDecoded(PictureStore store, int k) const {
    const Slot* s = slot(store, k);
    return s && s->decoded;
}

QString ContentStore::justification(int k) const {
    return isSlot(k) ? justification_[k] : QString();
}

void ContentStore::setJustification(int k, const QString& text) {
    if (isSlot(k) && k >= 1) justification_[k] = text;
}

void ContentStore::setRows(ListName list, int index, QStringList rows) {
    // Copied before the move below empties rows. A list of fewer than eight rows gives an empty
    // justification.
    if (list == ListName::Distrak && isSlot(index) && index >= 1)
        justification_[index] = rows.value(kJustificationRow);
    lists_.insert(key(list, index), std::move(rows));
}

void ContentStore::setPicture(PictureStore store, int k, QImage image) {
    if (Slot* s = slot(store, k)) *s = {QByteArray(), std::move(image), true};
}

void ContentStore::setPictureData(PictureStore store, int k, QByteArray bytes) {
    if (Slot* s = slot(store, k)) *s = {std::move(bytes), QImage(), false};
}

} // namespace izpit

#pragma once
// Pictures for the window tests: every pixel tells where it lies, so a view can be checked
// against the part of the picture it should show.

#include "content/store.h"
#include "window/picture_box.h"
#include "window/picture_viewer.h"
#include "window/test_nach.h"

#include <QImage>
#include <QScrollBar>

namespace izpit::testing {

inline QImage gradient(int width, int height, int shade = 0) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (shade + 40 * (x / 256 + y / 256)) % 256));
    return image;
}

inline void setFlag(ContentStore& store, ListName list, int k, const QString& value) {
    QStringList rows = store.rows(list, 0);
    rows[k] = value;
    store.setRows(list, 0, rows);
}

// Gives question k a picture of the store (the flag follows).
inline void givePicture(ContentStore& store, PictureStore where, int k, const QImage& image) {
    store.setPicture(where, k, image);
    setFlag(store, where == PictureStore::Test_GraW ? ListName::GraW_Flags : ListName::GraO_Flags,
            k, image.isNull() ? QStringLiteral("0") : QStringLiteral("1"));
}

// The colour shown at a point of the panel's inner area, measured from the picture's corner
// (right of the vertical bar, below the horizontal one).
inline QRgb shownAt(const Test_Nach& w, int x, int y) {
    return w.pictureViewer().Picture_T()->shown().pixel(w.pictureViewer().VScroll_T()->width() + x,
                                                        w.pictureViewer().HScroll_T()->height() +
                                                            y) |
           0xff000000;
}

} // namespace izpit::testing

#pragma once

#include <QIcon>

class QAbstractButton;

namespace lx {

// The suite's shared button image list: buttons name their image by its index in the list,
// as every form of the suite does. The images come from the desktop's icon theme where it has
// one, else from the widget style, else from a small drawing of our own, so a button never
// shows an empty space.
enum ButtonImage : int {
    kImageAnalyse = 0,
    kImageCopy = 22,
    kImageEdit = 23,
    kImageResults = 38,
    kImageOK = 140,
    kImageHelp = 144,
    kImageStop = 168,
    kImageFind = 170,
};

// The image at `index`; a null icon for an index the list does not hold.
QIcon SharedButtonImage(int index);

// Gives `button` the image at `index` (nothing for an index the list does not hold).
void SetButtonImage(QAbstractButton *button, int index);

} // namespace lx

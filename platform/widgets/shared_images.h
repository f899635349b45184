#pragma once

// The suite's shared button images, by their index in the shared image list the forms name.

#include <QIcon>

namespace lx {

// Indices of the shared image list that forms use.
enum SharedImageIndex : int {
    kImageEdit = 23,
    kImageOK = 140,
    kImageHelp = 144,
};

// The image at index of the shared list; a null icon for an index without one.
QIcon SharedImage(int index);

} // namespace lx

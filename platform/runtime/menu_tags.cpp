#include "platform/runtime/menu_tags.h"

const TMenuTagSet &CheckableMenuItems()
{
    static constexpr TMenuTagSet kCheckable{46,  55,  77,  80,  81,  87,  100, 101, 105, 106, 107,
                                            108, 112, 114, 117, 118, 119, 120, 121, 131, 138, 165,
                                            176, 177, 178, 181, 185, 219, 220, 221, 223};
    return kCheckable;
}

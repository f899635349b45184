#include "platform/styled_forms/button_images.h"

#include <QPushButton>

#include <gtest/gtest.h>

// Every index the forms name has an image, whatever theme the desktop has; others have none.
TEST(ButtonImages, EveryNamedIndexHasAnImageAndOthersNone)
{
    for (int index : {0, 22, 23, 38, 140, 144, 168, 170}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(lx::SharedButtonImage(index).isNull());
        QPushButton button;
        lx::SetButtonImage(&button, index);
        EXPECT_FALSE(button.icon().isNull());
    }
    for (int index : {-1, 1, 139, 171, 100000})
        EXPECT_TRUE(lx::SharedButtonImage(index).isNull()) << index;
}

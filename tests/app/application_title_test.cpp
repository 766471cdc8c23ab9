/*
 * Checks that a name with no folder before it is its own title.
 */
#include "app/application_title.h"

#include <gtest/gtest.h>

TEST(ApplicationTitle, Placeholder)
{
    EXPECT_EQ(ApplicationTitleFromPath("velumo"), "velumo");
}

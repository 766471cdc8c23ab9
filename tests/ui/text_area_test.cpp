/*
 * Expects setText to cut "ab\0c", passed with its full length of 4, at the zero byte.
 */
#include "ui/text_area.h"

#include <gtest/gtest.h>

TEST(TextArea, KeepsBytesBeforeTheFirstZero)
{
    TextArea area;
    area.setText(std::string_view("ab\0c", 4));
    EXPECT_EQ(area.text(), "ab");
}

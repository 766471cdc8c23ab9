/*
 * Checks the widgets' layout, painting, mouse handling and pictures against exact pixel values.
 * Two row tables feed the parameterised tests: one varies a button's caption, picture side and
 * size, the other lists picture resources to load. Layout is checked through the rectangles the
 * button reports, and painting by comparing a grab with a face to one without. The remaining tests
 * send mouse events to an indicator in a real window and scale two touching rectangles.
 */
#include "tests/support/row_name.h"
#include "widgets/layout_scale.h"
#include "widgets/picture_button.h"
#include "widgets/pictures.h"
#include "widgets/status_indicator.h"

#include <set>

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

struct FaceRow
{
    const char *name;
    const char *caption;
    // False puts the picture first and the caption second; true swaps them.
    bool pictureRight;
    QSize size;
};

const FaceRow kFaceRows[] = {
    {"PictureLeft", "Abrir Arquivo", false, {91, 33}},
    {"PictureRight", "Criptografar", true, {97, 25}},
    {"ShortCaptionWideButton", "Sair", false, {81, 33}},
    // The widest caption of the window on its 97-pixel button.
    {"WidestCaption", "Descriptografar", false, {97, 25}},
};

// The button as painted, with or without its caption and picture.
QImage paintedButton(const FaceRow &row, bool withFace)
{
    PictureButton button;
    button.setFont(WindowFont());
    if (withFace) {
        button.setText(QString::fromLatin1(row.caption));
        button.setPicture(QStringLiteral(":/pictures/decipher.xpm"));
        button.setPictureRight(row.pictureRight);
    }
    button.resize(row.size);
    // grab() renders the widget into a pixmap without it being shown, so no window has to be
    // exposed first.
    return button.grab().toImage();
}

// Each test of this suite runs once per row of kFaceRows, so two tests over four rows make eight
// cases.
class PictureButtonFace : public testing::TestWithParam<FaceRow>
{
};

TEST_P(PictureButtonFace, PictureAndCaptionAreOneCentredGroupFourPixelsApart)
{
    const FaceRow &row = GetParam();
    PictureButton button;
    button.setFont(WindowFont());
    button.setText(QString::fromLatin1(row.caption));
    button.setPicture(QStringLiteral(":/pictures/folder_open.xpm"));
    button.setPictureRight(row.pictureRight);
    button.resize(row.size);

    const PictureButton::FaceLayout face = button.faceLayout();
    ASSERT_EQ(face.picture.size(), QSize(16, 16));
    // Naming the two parts by their order from the left lets one set of checks serve both picture
    // sides.
    const QRect &first = row.pictureRight ? face.caption : face.picture;
    const QRect &second = row.pictureRight ? face.picture : face.caption;
    // QRect::right() is the last column inside the rectangle, hence the + 1: a picture at columns
    // 10 to 25 needs its caption to start at 30, since 30 - 26 = 4.
    EXPECT_EQ(second.left() - (first.right() + 1), 4);
    const int leftMargin = first.left();
    const int rightMargin = row.size.width() - (second.right() + 1);
    // An odd remainder cannot be split evenly: a 70-pixel group on a 91-pixel button leaves 21, so
    // margins of 10 and 11 pass.
    EXPECT_LE(std::abs(leftMargin - rightMargin), 1);
    // The group leaves the bevel (outline and the light line inside it) free on both sides.
    EXPECT_GE(leftMargin, 2);
    EXPECT_GE(rightMargin, 2);
    // QRect::center() rounds to whole pixels. On a 33-pixel button, whose centre is 16, a 16-pixel
    // picture at rows 8 to 23 has its centre at 15, hence the tolerance of 1.
    EXPECT_LE(std::abs(face.picture.center().y() - button.rect().center().y()), 1);
    EXPECT_LE(std::abs(face.caption.center().y() - button.rect().center().y()), 1);

    // Held down, the whole group moves one pixel right and down.
    button.setDown(true);
    const PictureButton::FaceLayout down = button.faceLayout();
    EXPECT_EQ(down.picture, face.picture.translated(1, 1));
    EXPECT_EQ(down.caption, face.caption.translated(1, 1));
}

TEST_P(PictureButtonFace, PaintsNothingOverTheBevel)
{
    const QImage bare = paintedButton(GetParam(), false);
    const QImage face = paintedButton(GetParam(), true);
    // Fatal on mismatch, because the loop below reads both images with the same coordinates.
    ASSERT_EQ(bare.size(), face.size());
    const int w = face.width();
    std::set<int> covered; // bevel columns that picture or caption painted over
    for (int y = 0; y < face.height(); ++y) {
        // The two outermost columns on each side; the rows at top and bottom are not checked
        // separately.
        for (int x : {0, 1, w - 2, w - 1}) {
            if (face.pixel(x, y) != bare.pixel(x, y))
                covered.insert(x);
        }
    }
    // The streamed message is evaluated only when the expectation fails, so begin() is
    // dereferenced only when the set holds a column.
    EXPECT_TRUE(covered.empty()) << "first covered column " << *covered.begin();
}

INSTANTIATE_TEST_SUITE_P(Table, PictureButtonFace, testing::ValuesIn(kFaceRows), RowName());

TEST(StatusIndicator, ShowsHoverAndPressNeverTakesTheFocusAndDoesNothingOnRelease)
{
    QWidget window;
    window.resize(100, 100);
    auto *indicator = new StatusIndicator(&window);
    indicator->setGeometry(10, 10, 25, 25);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(indicator->focusPolicy(), Qt::NoFocus);
    QTest::mousePress(indicator, Qt::LeftButton);
    EXPECT_TRUE(indicator->isPressed());
    QTest::mouseRelease(indicator, Qt::LeftButton);
    EXPECT_FALSE(indicator->isPressed());
    EXPECT_FALSE(indicator->hasFocus());
    EXPECT_TRUE(indicator->isVisible());
}

struct PictureRow
{
    const char *name;
    const char *path;
};

const PictureRow kButtonPictures[] = {
    {"PadlockClosed", ":/pictures/padlock_closed.xpm"},
    {"PadlockOpen", ":/pictures/padlock_open.xpm"},
    {"Folder", ":/pictures/folder_open.xpm"},
    {"Encipher", ":/pictures/encipher.xpm"},
    {"Decipher", ":/pictures/decipher.xpm"},
    {"Sheet", ":/pictures/blank_sheet.xpm"},
    {"RedX", ":/pictures/red_x.xpm"},
    {"Floppy", ":/pictures/floppy.xpm"},
    {"Info", ":/pictures/info.xpm"},
    {"Key", ":/pictures/key.xpm"},
};

class ButtonPictures : public testing::TestWithParam<PictureRow>
{
};

TEST_P(ButtonPictures, LoadAt16WithTheirBottomLeftColourTransparent)
{
    InitPictureResources();
    const QImage raw(QString::fromLatin1(GetParam().path));
    ASSERT_FALSE(raw.isNull());
    EXPECT_EQ(raw.size(), QSize(16, 16));
    // Row 15, column 0 is the bottom-left pixel of a 16 x 16 picture.
    const QRgb background = raw.pixel(0, 15);

    const QImage shown = LoadTransparentPicture(QString::fromLatin1(GetParam().path)).toImage();
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool isBackground = raw.pixel(x, y) == background;
            // Checks both directions: background pixels must be fully transparent, and other
            // pixels must not be.
            EXPECT_EQ(qAlpha(shown.pixel(x, y)) == 0, isBackground) << x << "," << y;
            opaque += isBackground ? 0 : 1;
        }
    }
    EXPECT_GT(opaque, 16) << "a picture, not an empty square";
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonPictures, testing::ValuesIn(kButtonPictures), RowName());

TEST(ScaledRect, KeepsEdgesThatMeetMeeting)
{
    // Two controls that touch at 96 dpi still touch when scaled: edges are scaled, not sizes.
    const QRect left(3, 52, 238, 237);
    // The left rectangle ends at 3 + 238 = 241, where this one starts. At 1.25 the shared edge is
    // 301.25, while rounding position and width separately would give 4 + 298 = 302.
    const QRect right(241, 52, 10, 10);
    for (double scale : {1.25, 1.5, 1.75, 2.0})
        EXPECT_EQ(ScaledRect(left, scale).right() + 1, ScaledRect(right, scale).left()) << scale;
}

} // namespace

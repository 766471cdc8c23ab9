// Runs once at the normal density and again, as separate ctest entries, on offscreen screens of
// 144 and 192 logical dpi and with QT_SCALE_FACTOR (see CMakeLists.txt); VELUMO_EXPECTED_SCALE
// says which layout scale the run's screen should give.
#include "ui/usobre.h"
#include "ui/uvelumo.h"
#include "widgets/layout_scale.h"
#include "widgets/picture_button.h"

#include <QFontMetrics>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

double expectedScale()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("VELUMO_EXPECTED_SCALE").toDouble(&ok);
    return ok ? scale : 1.0;
}

TEST(DensityScaling, MainWindowLayoutGrowsWithTheFontAndEveryCaptionFits)
{
    TfrmVelumo window;
    const double scale = window.layoutScale();
    EXPECT_NEAR(scale, expectedScale(), 0.1);
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("MemCriptografar"))->geometry(),
              ScaledRect(QRect(352, 56, 233, 233), scale));
    EXPECT_EQ(window.size(), window.layoutExtent()) << "the whole layout shows without scroll bars";
    EXPECT_EQ(window.layoutExtent(), ScaledRect(QRect(0, 0, 585, 337), scale).size());
    for (PictureButton *button : window.findChildren<PictureButton *>()) {
        const PictureButton::FaceLayout face = button->faceLayout();
        EXPECT_TRUE(button->rect().contains(face.caption.united(face.picture)))
            << button->objectName().toStdString() << " caption does not fit";
    }
}

TEST(DensityScaling, AboutBoxClientAreaGrowsWithIt)
{
    TfrmSobre about;
    const double scale = LayoutScale(about.font());
    EXPECT_NEAR(scale, expectedScale(), 0.1);
    EXPECT_EQ(about.size(), ScaledRect(QRect(0, 0, 298, 227), scale).size());
    const QRect ok = about.OKButton->geometry();
    EXPECT_TRUE(about.rect().contains(ok));
    EXPECT_GE(ok.height(), QFontMetrics(about.OKButton->font()).height());
}

} // namespace

/*
 * Checks the about box's keyboard handling, focus, read-only notes and placement by driving real
 * Qt windows with simulated input. The fixture builds a fresh box for each test and waits until it
 * is active, since focus checks mean nothing before that. Key behaviour is table-driven: a row
 * gives the starting focus, the key and the expected outcome, and one parameterized test body runs
 * them all. The modal placement test stays outside the fixture, because it needs a box that has
 * not been shown yet.
 */
#include "tests/support/row_name.h"
#include "ui/usobre.h"
#include "widgets/bevel_panel.h"

#include <memory>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

class AboutBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        about = std::make_unique<TfrmSobre>();
        showBox();
    }

    // Tests call this again after closing to reshow the same object, so state kept between
    // showings, such as the focused control, can be observed.
    void showBox()
    {
        about->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about.get()));
    }

    // Searches nested children by Qt object name, which lets the key table refer to controls as
    // plain strings.
    QWidget *control(const char *name) const { return about->findChild<QWidget *>(QLatin1String(name)); }
    QWidget *focused() const { return QApplication::focusWidget(); }

    std::unique_ptr<TfrmSobre> about;
};

struct AboutKeyRow
{
    const char *name;
    const char *focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Compared only when closes is false; in closing rows it has no effect on the result.
    const char *focusAfter;
    bool closes;
};

// For example, RightOnOkToPanel focuses OKButton, sends Key_Right, then expects the box still
// visible with focus on Panel1. Shift+Tab is written as Key_Backtab plus ShiftModifier, the form
// in which Qt delivers it.
const AboutKeyRow kAboutKeys[] = {
    {"EnterInNotesStaysOpen", "memSites", Qt::Key_Return, Qt::NoModifier, "memSites", false},
    {"EscInNotesStaysOpen", "memSites", Qt::Key_Escape, Qt::NoModifier, "memSites", false},
    {"TabFromNotesToOk", "memSites", Qt::Key_Tab, Qt::NoModifier, "OKButton", false},
    {"ArrowInNotesStays", "memSites", Qt::Key_Down, Qt::NoModifier, "memSites", false},
    {"EnterOnOkCloses", "OKButton", Qt::Key_Return, Qt::NoModifier, "OKButton", true},
    {"SpaceOnOkCloses", "OKButton", Qt::Key_Space, Qt::NoModifier, "OKButton", true},
    {"EscOnOkStaysOpen", "OKButton", Qt::Key_Escape, Qt::NoModifier, "OKButton", false},
    {"TabFromOkToNotes", "OKButton", Qt::Key_Tab, Qt::NoModifier, "memSites", false},
    {"RightOnOkToPanel", "OKButton", Qt::Key_Right, Qt::NoModifier, "Panel1", false},
    {"LeftOnOkToPanel", "OKButton", Qt::Key_Left, Qt::NoModifier, "Panel1", false},
    {"EnterOnPanelCloses", "Panel1", Qt::Key_Return, Qt::NoModifier, "Panel1", true},
    {"EscOnPanelStaysOpen", "Panel1", Qt::Key_Escape, Qt::NoModifier, "Panel1", false},
    {"ArrowOnPanelToOk", "Panel1", Qt::Key_Down, Qt::NoModifier, "OKButton", false},
    {"TabFromPanelToNotes", "Panel1", Qt::Key_Tab, Qt::NoModifier, "memSites", false},
    {"ShiftTabFromPanelToOk", "Panel1", Qt::Key_Backtab, Qt::ShiftModifier, "OKButton", false},
};

class AboutBoxKeys : public AboutBoxTest, public testing::WithParamInterface<AboutKeyRow>
{
};

TEST_P(AboutBoxKeys, KeyHasItsEffect)
{
    const AboutKeyRow &row = GetParam();
    const QString notes = about->memSites->toPlainText();
    control(row.focus)->setFocus(Qt::OtherFocusReason);
    // Stops here if focus did not land, as the key would otherwise go to a different widget and
    // the row would prove nothing.
    ASSERT_EQ(focused(), control(row.focus));

    QTest::keyClick(focused(), row.key, row.modifiers);

    EXPECT_EQ(about->isVisible(), !row.closes);
    if (!row.closes) {
        EXPECT_EQ(focused(), control(row.focusAfter));
    }
    // Holds for closing rows too: closing hides the box, while the fixture still owns it and its
    // notes.
    EXPECT_EQ(about->memSites->toPlainText(), notes);
}

INSTANTIATE_TEST_SUITE_P(Table, AboutBoxKeys, testing::ValuesIn(kAboutKeys), RowName());

TEST_F(AboutBoxTest, FirstShowingFocusesTheNotesAndOkIsFramedAsDefault)
{
    EXPECT_EQ(focused(), about->memSites);
    EXPECT_TRUE(about->OKButton->isDefault());
}

TEST_F(AboutBoxTest, TypingIntoTheNotesChangesNothing)
{
    const QString notes = about->memSites->toPlainText();
    QTest::keyClicks(about->memSites, "abc");
    QTest::keyClick(about->memSites, Qt::Key_Backspace);
    EXPECT_EQ(about->memSites->toPlainText(), notes);
}

TEST_F(AboutBoxTest, NotesHoldTheSevenLines)
{
    const QStringList lines = about->memSites->toPlainText().split(QLatin1Char('\n'));
    // Guarantees that indexes 0 to 6 exist before they are read; further lines are tolerated.
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Fa\u00e7a o Download de "));
    EXPECT_EQ(lines[1], QStringLiteral("Novas Vers\u00f5es,Patchs,Atualiza\u00e7\u00f5es nos site "));
    EXPECT_EQ(lines[2], QStringLiteral("abaixo."));
    EXPECT_EQ(lines[3], QString());
    for (int i = 4; i < 7; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("https://"))) << lines[i].toStdString();
}

TEST_F(AboutBoxTest, AfterClosingWithOkTheNextShowingFocusesOk)
{
    QTest::mouseClick(about->OKButton, Qt::LeftButton);
    ASSERT_FALSE(about->isVisible());
    showBox();
    EXPECT_EQ(focused(), about->OKButton);
    // Return goes to whatever has focus, so this shows that the restored focus really works.
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(AboutBoxTest, ClosedFromTheNotesTheNextShowingFocusesTheNotes)
{
    about->close();
    showBox();
    EXPECT_EQ(focused(), about->memSites);
}

TEST(AboutBoxModal, FirstShowingIsCentredAndLaterOnesKeepTheirPlace)
{
    TfrmSobre about;
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    QPoint firstPlace;
    // Queued before the modal call so that it runs from the event loop while the box is open; its
    // click on OK is what ends the showing.
    QTimer::singleShot(0, &about, [&] {
        firstPlace = about.frameGeometry().topLeft();
        // The shift makes a kept position distinguishable from a recentred one. On a 1920x1080
        // screen with a 300x250 frame, the first place is (810, 415) and the second must be (840,
        // 435).
        about.move(firstPlace + QPoint(30, 20));
        about.OKButton->click();
    });
    about.showModalFor(&owner);

    // Centring is measured against the full primary screen and the outer frame, whereas the
    // 298x227 check covers the client area without the frame.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = about.frameGeometry().size();
    EXPECT_EQ(firstPlace,
              QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
    EXPECT_EQ(about.size(), QSize(298, 227));

    QPoint secondPlace;
    QTimer::singleShot(0, &about, [&] {
        secondPlace = about.frameGeometry().topLeft();
        about.OKButton->click();
    });
    about.showModalFor(&owner);
    EXPECT_EQ(secondPlace, firstPlace + QPoint(30, 20));
}

} // namespace

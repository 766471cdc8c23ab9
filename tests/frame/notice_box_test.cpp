/*
 * Checks how the notice box closes, copies its block, shows its text and sizes itself. The key
 * tests show it without a modal loop, send events straight to its button and read the outcome from
 * signal spies and the clipboard. The layout tests build a box without showing it and work out its
 * expected geometry from the font metrics and the primary screen, so the expected sizes follow the
 * machine they run on.
 */
#include "frame/application_title.h"
#include "frame/clipboard.h"
#include "frame/message_boxes.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using Shown = std::vector<std::pair<std::string, std::string>>; // (title, text)

// value * numerator / denominator to the nearest pixel
int nearest(int value, int numerator, int denominator)
{
    // Adding half the denominator turns truncation into rounding: nearest(15, 5, 4) is (75 + 2) /
    // 4 = 19 for an exact 18.75, where plain division gives 18. This holds for values of zero or
    // more, as integer division truncates towards zero.
    return (value * numerator + denominator / 2) / denominator;
}

QLabel *messageOf(NoticeBox &box)
{
    // The child is found by its object name and is null if there is none, so callers assert before
    // they use it.
    return box.findChild<QLabel *>("Message");
}

QPushButton *okOf(NoticeBox &box)
{
    return box.findChild<QPushButton *>("OK");
}

// A shown box, not modal, so that a test can drive it directly.
class ShownNoticeBox : public testing::Test
{
protected:
    void SetUp() override
    {
        box.show();
        // Waiting also ensures that the native window exists, which the row closing the box
        // through windowHandle() depends on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        ASSERT_NE(ok, nullptr);
    }

    // The order of these members matters: the box is built from the text, the button is looked up
    // in the box, and the spies attach to the box before any event reaches it.
    const std::string text = "N\xE3o h\xE1 chave!!!";
    NoticeBox box {text};
    QPushButton *ok = okOf(box);
    QSignalSpy finished {&box, &QDialog::finished};
    QSignalSpy rejected {&box, &QDialog::rejected};
};

struct CloseRow
{
    const char *name;
    std::function<void(NoticeBox &box, QPushButton *ok)> close;
};

void PrintTo(const CloseRow &row, std::ostream *out)
{
    *out << row.name;
}

class ClosingTheNoticeBox : public ShownNoticeBox, public testing::WithParamInterface<CloseRow>
{
};

TEST_P(ClosingTheNoticeBox, EndsItAsOkDoes)
{
    GetParam().close(box, ok);

    EXPECT_FALSE(box.isVisible());
    // An assertion rather than an expectation, because the next line reads the first recorded
    // signal and its first argument. Escape and the close request must also give Accepted,
    // although a plain QDialog answers both with a rejection.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
    EXPECT_EQ(rejected.count(), 0);
}

const CloseRow kCloseRows[] = {
    {"Enter",
     [](NoticeBox &, QPushButton *ok) {
         QTest::keyClick(ok, Qt::Key_Return);
     }},
    {"KeypadEnter",
     [](NoticeBox &, QPushButton *ok) {
         // Qt has separate key codes for the main Return key and the Enter key of the keypad, so
         // each needs its own row.
         QTest::keyClick(ok, Qt::Key_Enter, Qt::KeypadModifier);
     }},
    {"Space",
     [](NoticeBox &, QPushButton *ok) {
         QTest::keyClick(ok, Qt::Key_Space);
     }},
    {"Escape",
     [](NoticeBox &, QPushButton *ok) {
         QTest::keyClick(ok, Qt::Key_Escape);
     }},
    {"ClickOnOk",
     [](NoticeBox &, QPushButton *ok) {
         QTest::mouseClick(ok, Qt::LeftButton);
     }},
    // The close box and Alt+F4 both reach the program as the desktop's request to close the window.
    {"CloseBoxOrAltF4",
     [](NoticeBox &box, QPushButton *) {
         box.windowHandle()->close();
     }},
};
INSTANTIATE_TEST_SUITE_P(Ways, ClosingTheNoticeBox, testing::ValuesIn(kCloseRows),
                         [](const auto &info) { return std::string(info.param.name); });

struct CopyRow
{
    const char *name;
    Qt::KeyboardModifiers held;
    bool copies;
};

void PrintTo(const CopyRow &row, std::ostream *out)
{
    *out << row.name;
}

class CopyingTheNoticeBox : public ShownNoticeBox, public testing::WithParamInterface<CopyRow>
{
};

TEST_P(CopyingTheNoticeBox, PutsTheBlockOnTheClipboardWithCtrlAloneAndStaysOpen)
{
    // A known content beforehand tells a refused copy from a successful one.
    QApplication::clipboard()->setText("before");

    QTest::keyClick(ok, Qt::Key_C, GetParam().held);

    // The box was built from single-byte accented letters, yet the clipboard must hold them as
    // Unicode, so this part of the expected block is read from UTF-8.
    const QString block =
        QString::fromStdString("---------------------------\r\n" + ApplicationTitle() + "\r\n")
        + QString::fromUtf8("---------------------------\r\n"
                            "Não há chave!!!\r\n"
                            "---------------------------\r\n"
                            "OK   \r\n"
                            "---------------------------\r\n");
    EXPECT_EQ(QApplication::clipboard()->text(), GetParam().copies ? block : QString("before"));
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(finished.count(), 0);
}

// Ctrl must be held, and Shift, Alt or Meta beside it rules the copy out. The keypad flag says
// where a key sits rather than that another one is held, so it changes nothing.
const CopyRow kCopyRows[] = {
    {"Ctrl", Qt::ControlModifier, true},
    {"CtrlOnTheKeypad", Qt::ControlModifier | Qt::KeypadModifier, true},
    {"CtrlShift", Qt::ControlModifier | Qt::ShiftModifier, false},
    {"CtrlAlt", Qt::ControlModifier | Qt::AltModifier, false},
    {"CtrlMeta", Qt::ControlModifier | Qt::MetaModifier, false},
    {"CAlone", Qt::NoModifier, false},
};
INSTANTIATE_TEST_SUITE_P(Keys, CopyingTheNoticeBox, testing::ValuesIn(kCopyRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShownNoticeBox, ABusyClipboardIsShownInTheErrorBoxAndTheBoxStaysOpen)
{
    Shown failures;
    // Without this hook the failure would open a real modal box, and the key press below would not
    // return until someone answered it.
    const ScopedMessageBoxHooks recordFailures {
        {.notice = {}, .failure = [&](const std::string &title, const std::string &shown) {
             failures.emplace_back(title, shown);
         }}};
    // Returning false makes the write fail. The setText call below goes to Qt's clipboard
    // directly, so it still works and leaves a content to compare with.
    const ScopedClipboardWriter busy([](const std::string &) { return false; });
    QApplication::clipboard()->setText("before");

    QTest::keyClick(ok, Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(failures, (Shown {{ApplicationTitle(), "Cannot open clipboard."}}));
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(finished.count(), 0);
}

TEST(NoticeBoxText, ShowsMarkupAsItStands)
{
    NoticeBox box("<b>Chave</b> &amp; fim");
    const QLabel *message = messageOf(box);
    ASSERT_NE(message, nullptr);
    // The text alone proves little, since a QLabel returns its source string even when it draws it
    // as rich text. The format is what keeps the tags and "&amp;" from being interpreted.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), "<b>Chave</b> &amp; fim");
}

// How the text's width relates to the button and the screen. textFor builds each case from
// measured widths, so it holds for any font and resolution.
enum class Shape {
    ButtonSetsTheWidth,
    WrappedAtHalfTheScreen,
    WordWiderThanHalfTheScreen,
    WordWiderThanTheScreen,
    // Two words that need two lines at the wrap width but share one at the width of the long word
    // after them: a box measured at the wrap width would be a line too tall.
    ShortWordsBeforeAWiderWord,
};

struct LayoutRow
{
    const char *name;
    Shape shape;
};

void PrintTo(const LayoutRow &row, std::ostream *out)
{
    *out << row.name;
}

class NoticeBoxLayout : public testing::TestWithParam<LayoutRow>
{
protected:
    // A word of capitals at least `pixels` wide in the box's font.
    std::string wordOfWidth(int pixels) const
    {
        std::string word;
        // The loop stops at the first word wider than the limit, so the result exceeds it by no
        // more than about one letter.
        while (metrics.horizontalAdvance(QString::fromStdString(word)) <= pixels)
            word += 'M';
        return word;
    }

    std::string textFor(Shape shape) const
    {
        switch (shape) {
        case Shape::ButtonSetsTheWidth:
            return "Chave!!!";
        case Shape::WrappedAtHalfTheScreen: {
            std::string text = "Por Favor Insira a Chave!!!";
            while (metrics.horizontalAdvance(QString::fromStdString(text)) < 3 * halfScreen)
                text += " Por Favor Insira a Chave!!!";
            return text;
        }
        case Shape::WordWiderThanHalfTheScreen:
            return "A " + wordOfWidth(halfScreen * 3 / 2) + " b";
        case Shape::WordWiderThanTheScreen:
            return wordOfWidth(screen.width() + 100);
        // On a screen 1920 pixels wide, half is 960 and each short word is just over 480: with the
        // space between them they pass 960 and need two lines there. The last word is just over
        // 1440, and at that width the short ones fit side by side.
        case Shape::ShortWordsBeforeAWiderWord:
            return wordOfWidth(halfScreen / 2) + " " + wordOfWidth(halfScreen / 2) + " "
                + wordOfWidth(halfScreen * 3 / 2);
        }
        return {};
    }

    // Initialised in the order declared: the two font measures need the metrics, and halfScreen
    // needs the screen. The font has to be the one the box uses, or every expected size would be
    // off.
    const QFontMetrics metrics {QApplication::font("QMessageBox")};
    const int w = metrics.averageCharWidth();
    const int h = metrics.height();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int halfScreen = screen.width() / 2;
};

TEST_P(NoticeBoxLayout, FollowsTheFontAndTheScreen)
{
    const std::string text = textFor(GetParam().shape);
    NoticeBox box(text);
    const QLabel *message = messageOf(box);
    const QPushButton *ok = okOf(box);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(ok, nullptr);
    // The box is never shown here, so its geometry must be final once it has been constructed.
    const QRect label = message->geometry();
    const QRect button = ok->geometry();
    const bool oneLine = label.height() < 2 * h;

    // Margins of 2w at the sides and h above and below, 1.25h between text and button.
    EXPECT_EQ(label.topLeft(), QPoint(2 * w, h));
    EXPECT_EQ(box.width(), std::max(label.width(), button.width()) + 4 * w);
    // QRect::bottom() is the last row inside the rectangle, so the first row below it is one more.
    EXPECT_EQ(button.top(), label.bottom() + 1 + nearest(h, 5, 4));
    EXPECT_EQ(box.height(), button.bottom() + 1 + h);
    // With w = 7 and h = 15 the button is at least 88 wide, from (175 + 1) / 2, and 26 high, from
    // (105 + 2) / 4. A font with a wide "OK" takes its advance plus 8 instead.
    EXPECT_EQ(button.size(),
              QSize(std::max(nearest(w, 25, 2), metrics.horizontalAdvance("OK") + 8), nearest(h, 7, 4)));
    // When the spare width is odd, the left and right gaps differ by one pixel.
    EXPECT_LE(std::abs(button.left() - (box.width() - button.right() - 1)), 1) << "OK is not centred";
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "the box can be resized";
    // The label is as tall as the lines it draws at its own width, and no taller.
    const QString shown = message->text();
    // The height of 100000 only has to be large enough not to limit the text; the width decides
    // where the lines break.
    const QRect drawn = metrics.boundingRect(QRect(0, 0, label.width(), 100000),
                                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    EXPECT_EQ(label.height(), std::max(drawn.height(), h));
    // What it shows fits the label: each word of it is no wider than the label.
    for (const QString &word : shown.split(' '))
        EXPECT_LE(metrics.horizontalAdvance(word), label.width()) << word.toStdString();
    if (GetParam().shape != Shape::WordWiderThanTheScreen) {
        EXPECT_EQ(shown, QString::fromStdString(text)) << "a text that fits the screen was cut";
    }
    // Its frame centred on the primary screen, never above or left of it.
    const QRect frame = box.frameGeometry();
    // For a frame larger than the screen the half difference is negative, and the zero keeps its
    // top left corner visible.
    EXPECT_EQ(frame.topLeft(),
              QPoint(std::max(0, (screen.width() - frame.width()) / 2),
                     std::max(0, (screen.height() - frame.height()) / 2)));

    switch (GetParam().shape) {
    case Shape::ButtonSetsTheWidth:
        EXPECT_TRUE(oneLine);
        EXPECT_EQ(box.width(), button.width() + 4 * w);
        break;
    case Shape::WrappedAtHalfTheScreen:
        EXPECT_FALSE(oneLine);
        EXPECT_LE(label.width(), halfScreen);
        // The upper limit alone would also accept a label wrapped far too narrow.
        EXPECT_GT(label.width(), halfScreen * 3 / 4) << "wrapped well short of half the screen";
        break;
    case Shape::WordWiderThanHalfTheScreen:
        EXPECT_GT(box.width(), halfScreen);
        // More than two lines: "A", the long word and "b" each need their own, because the label
        // is too narrow for the word with a neighbour.
        EXPECT_GT(label.height(), 2 * h) << "the long word was not put on a line of its own";
        break;
    case Shape::ShortWordsBeforeAWiderWord:
        EXPECT_EQ(label.height(), 2 * h) << "the short words share a line, the wide word has its own";
        break;
    case Shape::WordWiderThanTheScreen:
        // Cut where the screen ends, on its one line, with "..." at the cut.
        EXPECT_TRUE(oneLine) << "the word was broken";
        EXPECT_LE(frame.width(), screen.width());
        EXPECT_GT(box.width(), screen.width() * 3 / 4);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
        // Without its three dots, what is shown must be an unchanged beginning of the text.
        EXPECT_TRUE(QString::fromStdString(text).startsWith(shown.chopped(3)));
        break;
    }
}

const LayoutRow kLayoutRows[] = {
    {"ShortText", Shape::ButtonSetsTheWidth},
    {"LongText", Shape::WrappedAtHalfTheScreen},
    {"WordWiderThanHalfTheScreen", Shape::WordWiderThanHalfTheScreen},
    {"WordWiderThanTheScreen", Shape::WordWiderThanTheScreen},
    {"ShortWordsBeforeAWiderWord", Shape::ShortWordsBeforeAWiderWord},
};
INSTANTIATE_TEST_SUITE_P(Texts, NoticeBoxLayout, testing::ValuesIn(kLayoutRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

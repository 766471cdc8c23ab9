#include "frame/application_title.h"
#include "frame/clipboard.h"
#include "frame/message_boxes.h"
#include "tests/support/modal_flow.h"

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Shown = std::vector<std::pair<std::string, std::string>>; // (title, text)

struct FullStopRow
{
    const char *name;
    std::string text;
    std::string shown;
};

void PrintTo(const FullStopRow &row, std::ostream *out)
{
    *out << row.name;
}

class FinalFullStop : public testing::TestWithParam<FullStopRow>
{
};

TEST_P(FinalFullStop, IsAppendedAfterABytePastTheFullStopOnly)
{
    EXPECT_EQ(WithFinalFullStop(GetParam().text), GetParam().shown);
}

// The last byte decides: above 0x2E a full stop is added, at or below it the text stays as it is.
// So '/' (0x2F) gains one and '-' (0x2D) does not. The byte has to be compared as unsigned: \xFA
// as a signed char is -6, which would fall below the full stop and fail the accented row. An empty
// text has no last byte and stays empty.
const FullStopRow kFullStopRows[] = {
    {"Letter", "Text exceeds memo capacity", "Text exceeds memo capacity."},
    {"Digit", "Erro 42", "Erro 42."},
    {"Colon", "Motivo:", "Motivo:."},
    {"Slash", "/x/", "/x/."}, // 0x2F, just past the full stop
    {"AccentedLetter", "Opera\xE7\xE3o inv\xE1lida: j\xFA", "Opera\xE7\xE3o inv\xE1lida: j\xFA."},
    {"LastByteOfTheCodePage", "\xFF", "\xFF."},
    {"Exclamation", "Chave!!!", "Chave!!!"},
    {"ClosingParenthesis", "(nada)", "(nada)"},
    {"Comma", "a,", "a,"},
    {"Hyphen", "a-", "a-"},
    {"FullStop", "Fim.", "Fim."},
    {"Space", "a ", "a "},
    {"ControlByte", "a\n", "a\n"},
    {"Empty", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Endings, FinalFullStop, testing::ValuesIn(kFullStopRows),
                         [](const auto &info) { return std::string(info.param.name); });

struct BlockRow
{
    const char *name;
    std::string title;
    std::string text;
    std::vector<std::string> captions;
    std::string block;
};

void PrintTo(const BlockRow &row, std::ostream *out)
{
    *out << row.name;
}

class ClipboardBlock : public testing::TestWithParam<BlockRow>
{
};

TEST_P(ClipboardBlock, HasSevenLinesEndingInCrLf)
{
    const BlockRow &row = GetParam();
    EXPECT_EQ(MessageBoxClipboardText(row.title, row.text, row.captions), row.block);
}

// A dashed line, the title, a dashed line, the text, a dashed line, the captions and a dashed
// line, with CR LF after the last one too. Three spaces follow each caption, even the final one,
// so a single button gives "OK" and three spaces. Ampersands are removed one by one: "A&&B"
// becomes "AB", not the "A&B" a button would draw.
const BlockRow kBlockRows[] = {
    {"Notice",
     "Velumo",
     "Por Favor Insira a Chave!!!",
     {"OK"},
     "---------------------------\r\n"
     "Velumo\r\n"
     "---------------------------\r\n"
     "Por Favor Insira a Chave!!!\r\n"
     "---------------------------\r\n"
     "OK   \r\n"
     "---------------------------\r\n"},
    {"CaptionsLoseEveryAmpersand",
     "Velumo",
     "Sair?",
     {"&Sim", "&N\xE3o", "A&&B"},
     "---------------------------\r\n"
     "Velumo\r\n"
     "---------------------------\r\n"
     "Sair?\r\n"
     "---------------------------\r\n"
     "Sim   N\xE3o   AB   \r\n"
     "---------------------------\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Boxes, ClipboardBlock, testing::ValuesIn(kBlockRows),
                         [](const auto &info) { return std::string(info.param.name); });

// The real boxes with their modal loops, driven from inside the loop.
class ModalBoxes : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.setObjectName("window");
        first->setObjectName("first");
        second->setObjectName("second");
        window.show();
        window.activateWindow();
        // The second field takes the focus because the first is where it would go by default;
        // finding it on the second again later proves that it was given back.
        second->setFocus();
        // The window system activates a window asynchronously. The boxes are expected to take the
        // active window as their parent, so the test must not go on before this holds.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == second; }));
    }
    // Keys go to the child with the focus, as typed ones would, and a key it ignores travels up to
    // the box. A box without a focused child gets the key itself.
    static QWidget *keyTarget(QWidget *box) { return box->focusWidget() ? box->focusWidget() : box; }

    QWidget window;
    // The layout in SetUp makes both fields children of the window, which deletes them with
    // itself.
    QLineEdit *first = new QLineEdit;
    QLineEdit *second = new QLineEdit;
};

TEST_F(ModalBoxes, ShowNoticeIsApplicationModalOverTheActiveWindowUntilDismissed)
{
    // Filled while the box is open, since the box is expected to be gone once ShowNotice returns.
    // The defaults differ from the expected values, so a callback that never ran fails the test.
    struct Seen
    {
        bool isNotice = false;
        Qt::WindowModality modality = Qt::NonModal;
        QWidget *transientFor = nullptr;
        QString title;
        QString message;
        QString focus;
    } seen;
    ModalBoxDriver driver([&](QWidget *box) {
        seen.isNotice = qobject_cast<NoticeBox *>(box) != nullptr;
        seen.modality = box->windowModality();
        seen.transientFor = box->parentWidget();
        seen.title = box->windowTitle();
        if (auto *message = box->findChild<QLabel *>("Message"))
            seen.message = message->text();
        seen.focus = box->focusWidget() ? box->focusWidget()->objectName() : QString();
        // Comes last because it ends the box, and with it the loop that ShowNotice is waiting in.
        QTest::keyClick(keyTarget(box), Qt::Key_Return);
    });

    // The argument holds one byte per accented letter, \xE3 and \xE1, while the label must show
    // the same letters in Unicode.
    ShowNotice("N\xE3o h\xE1 chave!!!");

    EXPECT_TRUE(seen.isNotice);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_EQ(seen.transientFor, &window);
    EXPECT_EQ(seen.title, QString::fromStdString(ApplicationTitle()));
    EXPECT_EQ(seen.message, QString::fromUtf8("Não há chave!!!"));
    EXPECT_EQ(seen.focus, "OK");
    EXPECT_TRUE(window.findChildren<NoticeBox *>().isEmpty()) << "the box outlives ShowNotice";
}

TEST_F(ModalBoxes, ShowFailureShowsTheCriticalBoxCopiesItsBlockAndGivesTheFocusBack)
{
    // A widget that grabs the mouse would receive the clicks meant for the box. The grab therefore
    // has to be gone while the box is open, which is why the driver reads the grabber.
    first->grabMouse();
    QApplication::clipboard()->setText("before");
    struct Seen
    {
        QWidget *grabber = nullptr;
        bool isMessageBox = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
        QWidget *transientFor = nullptr;
        QPoint centre;
        QString copied;
    } seen;
    ModalBoxDriver driver([&](QWidget *box) {
        seen.grabber = QWidget::mouseGrabber();
        seen.modality = box->windowModality();
        seen.transientFor = box->parentWidget();
        seen.centre = box->frameGeometry().center();
        if (auto *messageBox = qobject_cast<QMessageBox *>(box)) {
            seen.isMessageBox = true;
            seen.icon = messageBox->icon();
            seen.title = messageBox->windowTitle();
            seen.text = messageBox->text();
            seen.buttons = messageBox->standardButtons();
        }
        // Copying has to come before Escape, while the box is still there to handle the key. The
        // clipboard held "before", so finding the block proves that this key press wrote it.
        QTest::keyClick(keyTarget(box), Qt::Key_C, Qt::ControlModifier);
        seen.copied = QApplication::clipboard()->text();
        // Escape works here because a QMessageBox with a single button treats that button as its
        // escape button.
        QTest::keyClick(keyTarget(box), Qt::Key_Escape);
    });

    ShowFailure("Cannot open file \"/x/y\". No such file or directory");

    EXPECT_EQ(seen.grabber, nullptr) << "the mouse stayed grabbed";
    EXPECT_TRUE(seen.isMessageBox);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.title, QString::fromStdString(ApplicationTitle()));
    EXPECT_EQ(seen.text, "Cannot open file \"/x/y\". No such file or directory.");
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_EQ(seen.transientFor, &window);
    const QPoint screenCentre = window.screen()->geometry().center();
    // The length is |dx| + |dy|, which leaves room for one pixel of rounding on each axis.
    EXPECT_LE((seen.centre - screenCentre).manhattanLength(), 2);
    EXPECT_EQ(seen.copied,
              QString::fromStdString("---------------------------\r\n" + ApplicationTitle()
                                     + "\r\n"
                                       "---------------------------\r\n"
                                       "Cannot open file \"/x/y\". No such file or directory.\r\n"
                                       "---------------------------\r\n"
                                       "OK   \r\n"
                                       "---------------------------\r\n"));
    // Activation comes back asynchronously after the box closes, so it is awaited before the focus
    // is read.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST_F(ModalBoxes, TheErrorBoxKeepsItsOtherKeys)
{
    QApplication::clipboard()->setText("before");
    QString copied;
    ModalBoxDriver driver([&](QWidget *box) {
        // With Shift held as well the copy must not happen, so the clipboard keeps "before";
        // Return must still end the box.
        QTest::keyClick(keyTarget(box), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        copied = QApplication::clipboard()->text();
        QTest::keyClick(keyTarget(box), Qt::Key_Return);
    });

    ShowFailure("Stream write error");

    EXPECT_EQ(copied, "before");
}

TEST(MessageBoxHooks, WhileSetNoBoxOpensAndTheHookGetsWhatWouldShow)
{
    Shown notices;
    Shown failures;
    std::optional<ScopedMessageBoxHooks> record;
    record.emplace(
        MessageBoxHooks {.notice = [&](const std::string &title,
                                       const std::string &text) { notices.emplace_back(title, text); },
                         .failure =
                             [&](const std::string &title, const std::string &text) {
                                 failures.emplace_back(title, text);
                             }});
    // Should a box open after all, end it rather than wait on it.
    QTimer safety;
    QObject::connect(&safety, &QTimer::timeout, &safety, [] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a box opened";
            box->done(0);
        }
    });
    safety.start(0);

    ShowNotice("Por Favor Insira a Chave!!!");
    ShowFailure("Stream write error");
    record.reset();

    EXPECT_EQ(notices, (Shown {{ApplicationTitle(), "Por Favor Insira a Chave!!!"}}));
    EXPECT_EQ(failures, (Shown {{ApplicationTitle(), "Stream write error."}}));
}

// A test's hooks end with the test: the hooks before them come back, so that none is left to the
// next test.
TEST(MessageBoxHooks, AnInnerScopeGivesTheOuterHooksBackWhenItEnds)
{
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    const ScopedMessageBoxHooks outerScope {
        {.notice = [&](const std::string &, const std::string &text) { outer.push_back(text); },
         .failure = {}}};
    {
        const ScopedMessageBoxHooks innerScope {
            {.notice = [&](const std::string &, const std::string &text) { inner.push_back(text); },
             .failure = {}}};
        // Only the innermost hooks are called; the outer vector must not receive "first".
        ShowNotice("first");
    }
    ShowNotice("second");

    EXPECT_EQ(inner, std::vector<std::string> {"first"});
    EXPECT_EQ(outer, std::vector<std::string> {"second"});
}

} // namespace

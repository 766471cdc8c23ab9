#include "app/startup.h"
#include "frame/message_boxes.h"
#include "frame/quit.h"
#include "tests/support/row_name.h"
#include "tests/support/wait.h"
#include "ui/usobre.h"
#include "ui/uvelumo.h"
#include "widgets/key_field.h"
#include "widgets/picture_button.h"
#include "widgets/text_area/text_area.h"

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

template<typename T = QWidget>
T *control(QWidget &window, const char *name)
{
    // Gives null when no child has this name or when the child is not a T, so the name and type
    // must both fit.
    return window.findChild<T *>(QLatin1String(name));
}

void press(QWidget &window, const char *button)
{
    QTest::mouseClick(control(window, button), Qt::LeftButton);
}

// The whole program in-process: RunVelumo runs its event loop until the main window closes. The
// exit code itself is the process's, tested with the program in a process of its own.
TEST(Startup, SairEndsTheProgramDestroyingTheAboutBoxFirst)
{
    // Each window adds its name when it is destroyed, so a single comparison covers the order and
    // that each goes exactly once.
    std::string destroyed;
    LoopSafety safety;
    RunVelumo([&](TfrmVelumo &main, TfrmSobre &about) {
        QObject::connect(&about, &QObject::destroyed, [&] { destroyed += "about,"; });
        QObject::connect(&main, &QObject::destroyed, [&] { destroyed += "main,"; });
        // Clicked from a timer so that the event loop is already running when the button asks the
        // program to end.
        QTimer::singleShot(0, &main, [&main] { press(main, "btnSair"); });
    });
    EXPECT_FALSE(safety.fired) << "Sair did not end the program";
    EXPECT_EQ(destroyed, "about,main,");
}

TEST(Startup, ClosingTheWindowEndsTheProgram)
{
    bool destroyed = false;
    LoopSafety safety;
    RunVelumo([&](TfrmVelumo &main, TfrmSobre &) {
        QObject::connect(&main, &QObject::destroyed, [&] { destroyed = true; });
        control(main, "MemDescriptografar")->setFocus();
        QTimer::singleShot(0, &main, [&main] { main.close(); });
    });
    EXPECT_FALSE(safety.fired) << "closing the window did not end the program";
    EXPECT_TRUE(destroyed);
}

TEST(Startup, EnterInTheKeyFieldOpensTheAboutBoxAndTheFocusComesBack)
{
    bool aboutWasModal = false;
    QWidget *focusAfterAbout = nullptr;
    QWidget *keyField = nullptr;
    RunVelumo([&](TfrmVelumo &main, TfrmSobre &about) {
        keyField = control(main, "edtChave");
        ASSERT_NE(keyField, nullptr);
        QTimer::singleShot(0, &main, [&] {
            // Whatever fails below, the program must end so that the test does.
            const std::unique_ptr<TfrmVelumo, void (*)(TfrmVelumo *)> closer(
                &main, [](TfrmVelumo *w) { w->close(); });
            ASSERT_EVENTUALLY(QApplication::activeWindow() == &main);
            auto *key = control<KeyField>(main, "edtChave");
            key->setText(QStringLiteral("7"));
            key->setFocus(Qt::TabFocusReason);
            // Runs inside the About box's modal loop.
            QTimer::singleShot(0, &about, [&] {
                aboutWasModal = QApplication::activeModalWidget() == &about;
                press(about, "OKButton");
            });
            QTest::keyClick(key, Qt::Key_Return);
            ASSERT_EVENTUALLY(QApplication::activeWindow() == &main);
            focusAfterAbout = QApplication::focusWidget();
        });
    });
    EXPECT_TRUE(aboutWasModal);
    EXPECT_EQ(focusAfterAbout, keyField);
}

// What opens a box inside the program, and what then ends the program from inside the box's loop.
struct EndRow
{
    const char *name;
    // Null in the row that ends the program with no box open.
    std::function<void(TfrmVelumo &)> openBox; // returns once the box has closed
    std::function<void(TfrmVelumo &)> end;
};

// The signals are raised in this very process: with no handler in place, their default action
// would end the whole test run.
const EndRow kEndRows[] = {
    {"AboutBoxThenClosingTheMainWindow", [](TfrmVelumo &main) { press(main, "btnSobre"); },
     [](TfrmVelumo &main) {
         main.close();
     }},
    {"NoticeThenQuit", [](TfrmVelumo &) { ShowNotice("Por Favor Insira a Chave!!!"); },
     [](TfrmVelumo &) {
         Quit();
     }},
    {"ErrorBoxThenSigterm", [](TfrmVelumo &) { ShowFailure("Stream write error"); },
     [](TfrmVelumo &) {
         std::raise(SIGTERM);
     }},
    {"AboutBoxThenSighup", [](TfrmVelumo &main) { press(main, "btnSobre"); },
     [](TfrmVelumo &) {
         std::raise(SIGHUP);
     }},
    {"NoticeThenSigint", [](TfrmVelumo &) { ShowNotice("Maior que 1!!!"); },
     [](TfrmVelumo &) {
         std::raise(SIGINT);
     }},
    {"NoBoxSigterm", nullptr,
     [](TfrmVelumo &) {
         std::raise(SIGTERM);
     }},
};

class EndingTheProgram : public testing::TestWithParam<EndRow>
{
};

TEST_P(EndingTheProgram, ClosesTheOpenBoxAtOnceAndEndsAboutBoxFirst)
{
    const EndRow &row = GetParam();
    bool boxWasOpen = false;
    // Starts as true, so the test also fails when the code that opens the box never gets to its
    // end.
    bool boxStillOpenAtEnd = true;
    LoopSafety safety;
    std::string destroyed;
    RunVelumo([&](TfrmVelumo &main, TfrmSobre &about) {
        QObject::connect(&about, &QObject::destroyed, [&] { destroyed += "about,"; });
        QObject::connect(&main, &QObject::destroyed, [&] { destroyed += "main,"; });
        QTimer::singleShot(0, &main, [&] {
            // Runs inside the box's own loop once it is open.
            QTimer::singleShot(0, &main, [&] {
                // With no box to open, the row counts as open so that the shared check below holds
                // for it too.
                boxWasOpen = !row.openBox || QApplication::activeModalWidget() != nullptr;
                row.end(main);
            });
            if (row.openBox) {
                row.openBox(main);
                // Read as soon as the call that opened the box returns: no modal widget may be
                // left by then.
                boxStillOpenAtEnd = QApplication::activeModalWidget() != nullptr;
            } else {
                boxStillOpenAtEnd = false;
            }
        });
    });
    EXPECT_FALSE(safety.fired) << "the program did not end";
    EXPECT_TRUE(boxWasOpen);
    EXPECT_FALSE(boxStillOpenAtEnd) << "the box was left open";
    EXPECT_EQ(destroyed, "about,main,");
}

INSTANTIATE_TEST_SUITE_P(Table, EndingTheProgram, testing::ValuesIn(kEndRows), RowName());

} // namespace

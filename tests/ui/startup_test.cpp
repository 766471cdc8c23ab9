/*
 * Runs the whole program inside the test process and checks how it ends: its exit code, the order
 * in which its windows are destroyed, and that an open box does not hold it up. RunVelumo hands
 * both windows to a callback, which posts the user's steps as zero timers; they run once the event
 * loop turns. Boxes run loops of their own, so whatever must happen inside one is posted before
 * the box opens. Results are kept in locals of the test, which outlive the windows.
 */
#include "app/startup.h"
#include "gui_support/message_boxes.h"
#include "gui_support/shutdown.h"
#include "widgets/picture_button.h"
#include "widgets/text_area.h"
#include "windows/usobre.h"
#include "windows/uvelumo.h"

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The whole program in-process: RunVelumo runs its event loop until the main window closes.
TEST(Startup, SairEndsTheProgramWithExitCodeZeroDestroyingTheAboutBoxFirst)
{
    // Each window appends its name as it goes, so the final text gives the order as well as the
    // fact: "about,main," means the About box went first, and both went once.
    std::string destroyed;
    const int code = RunVelumo([&](TfrmVelumo &main, TfrmSobre &about) {
        QObject::connect(&about, &QObject::destroyed, [&] { destroyed += "about,"; });
        QObject::connect(&main, &QObject::destroyed, [&] { destroyed += "main,"; });
        QTimer::singleShot(0, &main, [&main] { QTest::mouseClick(main.btnSair, Qt::LeftButton); });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(destroyed, "about,main,");
}

TEST(Startup, ClosingTheWindowEndsTheProgramWithExitCodeZero)
{
    const int code = RunVelumo([](TfrmVelumo &main, TfrmSobre &) {
        main.MemDescriptografar->setFocus();
        QTimer::singleShot(0, &main, [&main] { main.close(); });
    });
    EXPECT_EQ(code, 0);
}

TEST(Startup, EnterInTheKeyFieldOpensTheAboutBoxAndTheFocusComesBack)
{
    bool aboutWasModal = false;
    QWidget *focusAfterAbout = nullptr;
    QWidget *keyField = nullptr;
    RunVelumo([&](TfrmVelumo &main, TfrmSobre &about) {
        keyField = main.edtChave;
        QTimer::singleShot(0, &main, [&] {
            // Whatever fails below, the program must end so that the test does.
            const std::unique_ptr<TfrmVelumo, void (*)(TfrmVelumo *)> closer(
                &main, [](TfrmVelumo *w) { w->close(); });
            // QTRY_VERIFY leaves the lambda when it fails, and the closer's destructor then closes
            // the window.
            QTRY_VERIFY(QApplication::activeWindow() == &main);
            main.edtChave->setText(QStringLiteral("7"));
            main.edtChave->setFocus(Qt::TabFocusReason);
            // Runs inside the About box's modal loop.
            QTimer::singleShot(0, &about, [&] {
                aboutWasModal = QApplication::activeModalWidget() == &about;
                QTest::mouseClick(about.OKButton, Qt::LeftButton);
            });
            // The key press opens the About box, so this call returns only after the timer posted
            // above has clicked OK in the box's loop.
            QTest::keyClick(main.edtChave, Qt::Key_Return);
            QTRY_VERIFY(QApplication::activeWindow() == &main);
            focusAfterAbout = QApplication::focusWidget();
        });
    });
    EXPECT_TRUE(aboutWasModal);
    // The windows are gone by now, so the two pointers are compared and not followed.
    EXPECT_EQ(focusAfterAbout, keyField);
}

// What opens a box inside the program, and what then ends the program from inside the box's loop.
struct EndRow
{
    const char *name;
    std::function<void(TfrmVelumo &)> openBox; // returns once the box has closed
    std::function<void(TfrmVelumo &)> end;
};

void PrintTo(const EndRow &row, std::ostream *os)
{
    *os << row.name;
}

const EndRow kEndRows[] = {
    {"AboutBoxThenClosingTheMainWindow", [](TfrmVelumo &main) { main.btnSobreClick(); },
     [](TfrmVelumo &main) {
         main.close();
     }},
    {"NoticeThenRequestQuit", [](TfrmVelumo &) { ShowNotice("Por Favor Insira a Chave!!!"); },
     [](TfrmVelumo &) {
         RequestQuit();
     }},
    {"ErrorBoxThenSigterm", [](TfrmVelumo &) { ShowFailure("Stream write error"); },
     [](TfrmVelumo &) {
         std::raise(SIGTERM);
     }},
    {"AboutBoxThenSighup", [](TfrmVelumo &main) { main.btnSobreClick(); },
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

TEST_P(EndingTheProgram, ClosesTheOpenBoxAtOnceAndEndsWithZeroAboutBoxFirst)
{
    const EndRow &row = GetParam();
    // Hooks left set would record the notice instead of opening it, and there would be no box to
    // end the program from.
    ClearMessageBoxHooks();
    bool boxWasOpen = false;
    // Starts true, so that a box whose call never returns counts as left open.
    bool boxStillOpenAtEnd = true;
    bool endedBySafety = false;
    std::string destroyed;
    const int code = RunVelumo([&](TfrmVelumo &main, TfrmSobre &about) {
        QObject::connect(&about, &QObject::destroyed, [&] { destroyed += "about,"; });
        QObject::connect(&main, &QObject::destroyed, [&] { destroyed += "main,"; });
        // Should the program not end, this does, so that the test fails instead of hanging.
        QTimer::singleShot(10000, qApp, [&] {
            endedBySafety = true;
            QCoreApplication::exit(1);
        });
        QTimer::singleShot(0, &main, [&] {
            // Runs inside the box's own loop once it is open.
            QTimer::singleShot(0, &main, [&] {
                // A row without a box passes this check at once; otherwise a modal widget must be
                // up before the program is told to end.
                boxWasOpen = !row.openBox || QApplication::activeModalWidget() != nullptr;
                row.end(main);
            });
            if (row.openBox) {
                row.openBox(main);
                // Reached once the box's own loop has returned, which shows that ending the
                // program also unwound the box.
                boxStillOpenAtEnd = QApplication::activeModalWidget() != nullptr;
            } else {
                boxStillOpenAtEnd = false;
            }
        });
    });
    EXPECT_FALSE(endedBySafety) << "the program did not end";
    // Zero is expected for the signal rows too: SIGTERM, SIGHUP and SIGINT must lead to an orderly
    // end, where their default action would kill the test process.
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(boxWasOpen);
    EXPECT_FALSE(boxStillOpenAtEnd) << "the box was left open";
    EXPECT_EQ(destroyed, "about,main,");
}

INSTANTIATE_TEST_SUITE_P(Table, EndingTheProgram, testing::ValuesIn(kEndRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

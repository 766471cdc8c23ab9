#include "app/message_boxes.h"
#include "app/startup.h"
#include "ui/picture_button.h"
#include "ui/text_area.h"
#include "ui/usobre.h"
#include "ui/uvelumo.h"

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
            QTRY_VERIFY(QApplication::activeWindow() == &main);
            main.edtChave->setText(QStringLiteral("7"));
            main.edtChave->setFocus(Qt::TabFocusReason);
            // Runs inside the About box's modal loop.
            QTimer::singleShot(0, &about, [&] {
                aboutWasModal = QApplication::activeModalWidget() == &about;
                QTest::mouseClick(about.OKButton, Qt::LeftButton);
            });
            QTest::keyClick(main.edtChave, Qt::Key_Return);
            QTRY_VERIFY(QApplication::activeWindow() == &main);
            focusAfterAbout = QApplication::focusWidget();
        });
    });
    EXPECT_TRUE(aboutWasModal);
    EXPECT_EQ(focusAfterAbout, keyField);
}

} // namespace

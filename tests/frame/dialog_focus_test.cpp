// The window under a file dialog is active again once the dialog is gone, even when the dialog was
// accepted from the completions under its name field: Tab, the arrows and a screen reader all
// follow the active window.
#include "frame/file_dialog.h"
#include "tests/support/modal_flow.h"
#include "tests/support/row_name.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

struct DialogRow
{
    const char *name;
    FileDialog::Kind kind;
};

const DialogRow kDialogRows[] = {
    {"OpenAcceptedFromTheNameCompletions", FileDialog::Kind::Open},
    {"SaveAcceptedFromTheNameCompletions", FileDialog::Kind::Save},
};

class DialogFocus : public testing::TestWithParam<DialogRow>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const char *name : {"alpha1.txt", "alpha2.txt"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        window.activateWindow();
        first->setFocus();
        ASSERT_EVENTUALLY(QApplication::activeWindow() == &window && first->hasFocus());
    }

    QTemporaryDir folder;
    QWidget window;
    QLineEdit *first = new QLineEdit;
    QLineEdit *second = new QLineEdit;
};

TEST_P(DialogFocus, TheWindowBelowIsActiveAgainAndTabMovesOn)
{
    FileDialog dialog(GetParam().kind, QStringLiteral("Texto|*.*"), QStringLiteral("*.txt"),
                      folder.filePath(QStringLiteral("x")));
    bool completionsShown = false;
    const ModalBoxDriver driver([&](QWidget *box) {
        // The window manager activates the dialog, as it does on a desktop.
        box->activateWindow();
        ASSERT_TRUE(WaitUntil([box] { return QApplication::activeWindow() == box; }));
        auto *name = box->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->clear();
        QTest::keyClicks(name, QStringLiteral("alp"));
        ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }))
            << "the name field showed no completions";
        completionsShown = true;
        // As the dialog goes, the window manager hands the activation to the window below, and
        // the program takes it in before the dialog is destroyed.
        QObject::connect(static_cast<QDialog *>(box), &QDialog::finished, box, [this] {
            window.windowHandle()->requestActivate();
            QCoreApplication::processEvents();
        });
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    });
    ASSERT_TRUE(dialog.Execute(&window));
    ASSERT_TRUE(completionsShown);

    EXPECT_EVENTUALLY(QApplication::activeWindow() == &window);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus()) << "Tab moved the focus nowhere";
}

INSTANTIATE_TEST_SUITE_P(Table, DialogFocus, testing::ValuesIn(kDialogRows), RowName());

} // namespace

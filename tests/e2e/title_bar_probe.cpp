// The program's windows on a real compositor that draws no title bars (a headless weston): starts
// the program as it starts itself, then checks from inside what a user would find on each window's
// title bar, and ends the program through the main window's own close button.
//
//   title_bar_probe
//
// Prints one line per check that failed and exits with 1, or prints "title bars checked" and exits
// with the program's own exit code once the close button has ended it.
#include "app/startup.h"
#include "frame/title_bar.h"
#include "ui/usobre.h"
#include "ui/uvelumo.h"

#include <cstdio>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

int failures = 0;

void check(bool holds, const std::string &what)
{
    if (!holds) {
        std::fprintf(stderr, "title_bar_probe: %s\n", what.c_str());
        ++failures;
    }
}

template<typename Control = QWidget>
Control *inBar(QWidget &window, const char *name)
{
    auto *bar = window.findChild<TitleBar *>("TitleBar");
    return bar ? bar->findChild<Control *>(name) : nullptr;
}

// What every window of the program shows at its top there: our bar with the window's caption and
// no maximise, and no title bar drawn by the toolkit around it.
void checkWindow(QWidget &window, const char *name, bool minimize)
{
    const std::string who = std::string(name) + ": ";
    auto *bar = window.findChild<TitleBar *>("TitleBar");
    check(bar && bar->isVisible(), who + "no title bar of the program's own");
    if (!bar)
        return;
    auto *caption = inBar<QLabel>(window, "TitleCaption");
    check(caption && caption->text() == window.windowTitle() && !caption->text().isEmpty(),
          who + "the bar does not show the caption");
    check((inBar(window, "TitleMinimize") != nullptr) == minimize, who + "the minimise button is wrong");
    check(inBar(window, "TitleClose") != nullptr, who + "no close button");
    for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
        const QString control = button->objectName();
        check(control == QLatin1String("TitleMinimize") || control == QLatin1String("TitleClose"),
              who + "an unknown button on the bar: " + control.toStdString());
    }
    check(!(window.windowFlags() & Qt::WindowMaximizeButtonHint),
          who + "the window asks for a maximise button");
    // The toolkit's own title bar, where it draws one, is the frame around the window's surface.
    check(window.windowHandle() && window.windowHandle()->frameMargins().isNull(),
          who + "the toolkit draws a frame of its own around the window");

    const QRect before = window.geometry();
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    QTest::qWait(300);
    check(window.windowState() == Qt::WindowNoState && window.geometry() == before,
          who + "a double click on the bar changed the window");
}

} // namespace

int main(int argc, char **argv)
{
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fprintf(stderr, "title_bar_probe: not on Wayland but on %s\n",
                     qPrintable(QGuiApplication::platformName()));
        return 2;
    }
    const int status = RunVelumo([](TfrmVelumo &main, TfrmSobre &about) {
        QTimer::singleShot(0, &main, [&main, &about] {
            check(OwnTitleBars(), "the compositor was taken for one that draws title bars");
            if (!QTest::qWaitForWindowExposed(&main))
                check(false, "the main window was never shown");
            checkWindow(main, "main window", true);

            // The About box, modal, checked from inside its loop and closed through its own bar.
            QPointer<QWidget> shown;
            QTimer::singleShot(0, &about, [&about, &shown] {
                shown = QApplication::activeModalWidget();
                if (!QTest::qWaitForWindowExposed(&about))
                    check(false, "the About box was never shown");
                checkWindow(about, "About box", false);
                if (auto *close = inBar<QToolButton>(about, "TitleClose"))
                    close->click();
                QTimer::singleShot(5000, &about, [&about] {
                    if (about.isVisible()) {
                        check(false, "the About box's close button did not close it");
                        about.hide();
                    }
                });
            });
            about.showModalFor(&main);
            check(shown == &about, "the About box did not open modally");

            if (failures == 0)
                std::printf("title bars checked\n");
            std::fflush(stdout);
            // Its own close button ends the program as the compositor's close would.
            if (auto *close = inBar<QToolButton>(main, "TitleClose"))
                close->click();
            else
                QApplication::exit(1);
        });
    });
    return failures ? 1 : status;
}

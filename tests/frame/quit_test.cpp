/*
 * Checks the order in which quitting takes a program apart: the boxes are cancelled, the windows
 * hidden and then destroyed, and the loop ends. Windows and boxes append to one shared log string,
 * so a single comparison covers both what happened and in which order. The quitting is started
 * from timers inside running loops, except in the last test, which calls Quit with no loop
 * running.
 */
#include "frame/quit.h"
#include "tests/support/wait.h"

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Notes in `log` when it is hidden and when it is destroyed.
class NamedWindow : public QWidget
{
public:
    // Keeps a reference to the log, which must outlive the window because the destructor still
    // writes to it.
    NamedWindow(std::string name, std::string &log)
        : m_name(std::move(name))
        , m_log(log)
    {}
    ~NamedWindow() override { m_log += "destroyed " + m_name + ","; }

protected:
    void hideEvent(QHideEvent *) override { m_log += "hidden " + m_name + ","; }

private:
    std::string m_name;
    std::string &m_log;
};

// A box that notes how it ended.
class NamedBox : public QDialog
{
public:
    NamedBox(std::string name, std::string &log)
        : m_name(std::move(name))
        , m_log(log)
    {
        // Makes a box opened with show() modal too, as the last test needs; exec() would see to it
        // by itself.
        setWindowModality(Qt::ApplicationModal);
        connect(this, &QDialog::finished, this, [this](int result) {
            m_log += (result == QDialog::Rejected ? "cancelled " : "accepted ") + m_name + ",";
        });
    }

private:
    std::string m_name;
    std::string &m_log;
};

// A way of ending the program, taken inside the innermost of two open boxes.
struct WayRow
{
    const char *name;
    std::function<void()> end;
};

void PrintTo(const WayRow &row, std::ostream *os)
{
    *os << row.name;
}

const WayRow kWays[] = {
    {"QuitItself",
     [] {
         Quit();
     }},
    {"Sigterm",
     [] {
         // By default these signals kill the process, so the rows need a handler in place by the
         // time the signal is raised.
         std::raise(SIGTERM);
     }},
    {"Sighup",
     [] {
         std::raise(SIGHUP);
     }},
    {"Sigint",
     [] {
         std::raise(SIGINT);
     }},
};

class WayOfEnding : public testing::TestWithParam<WayRow>
{
};

TEST_P(WayOfEnding, ClosesTheBoxesInnermostFirstThenTheWindowsLastCreatedFirstAndEndsTheLoop)
{
    std::string log;
    LoopSafety safety;
    int exitCode = -1;
    {
        // The log is compared after this block, so a window destroyed only along with the road
        // would appear after "loop ended".
        QuitRoad road;
        auto &first = road.add(std::make_unique<NamedWindow>("first", log));
        road.add(std::make_unique<NamedWindow>("second", log)).show();
        road.add(std::make_unique<NamedWindow>("third", log)).show();
        // Shown last although created first: closing must follow the order of creation, not of
        // showing.
        first.show();
        // Each timer fires in the loop that has just started: the main loop opens the outer box,
        // its loop opens the inner one, and that loop ends the program. The exec() calls then
        // return from the inside out.
        QTimer::singleShot(0, &first, [&] {
            NamedBox outer("outer", log);
            QTimer::singleShot(0, &outer, [&] {
                NamedBox inner("inner", log);
                QTimer::singleShot(0, &inner, [&] {
                    log += "end,";
                    GetParam().end();
                });
                inner.exec();
            });
            outer.exec();
        });
        exitCode = road.run();
        log += "loop ended,";
    }
    EXPECT_FALSE(safety.fired) << "the loop did not end";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(log,
              "end,cancelled inner,cancelled outer,hidden third,hidden second,hidden first,"
              "destroyed third,destroyed second,destroyed first,loop ended,");
}

INSTANTIATE_TEST_SUITE_P(Table, WayOfEnding, testing::ValuesIn(kWays),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(QuitRoad, ASecondWayArrivingBeforeTheLoopEndsChangesNothing)
{
    std::string log;
    LoopSafety safety;
    QuitRoad road;
    auto &main = road.add(std::make_unique<NamedWindow>("main", log));
    auto &other = road.add(std::make_unique<NamedWindow>("other", log));
    other.show();
    main.show();
    // QObject emits destroyed after the window's own destructor body has run, so this entry
    // follows "destroyed other". Its place before "destroyed main" shows that one window is gone
    // before the next is destroyed.
    QObject::connect(&other, &QObject::destroyed, [&] { log += "(other gone),"; });
    QTimer::singleShot(0, &main, [&] {
        log += "close,";
        Quit();
        Quit(); // a second way arriving before the loop has ended
    });
    EXPECT_EQ(road.run(), 0);
    EXPECT_FALSE(safety.fired);
    EXPECT_EQ(log, "close,hidden other,hidden main,destroyed other,(other gone),destroyed main,");
}

TEST(QuitRoad, OutsideTheEventLoopClosesTheBoxesAndLeavesLaterLoopsToRun)
{
    std::string log;
    NamedBox box("box", log);
    box.show();
    Quit();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(log, "cancelled box,");

    // A box opened afterwards still runs its own loop until it is answered.
    NamedBox later("later", log);
    // If the earlier Quit had left a request pending, it would end this loop during the 50
    // milliseconds, before "answered" is logged.
    QTimer::singleShot(50, &later, [&] {
        log += "answered,";
        later.accept();
    });
    later.exec();
    EXPECT_EQ(log, "cancelled box,answered,accepted later,");
}

} // namespace

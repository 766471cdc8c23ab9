// A program whose one thread blocks in a system call from inside its event loop, as a file
// dialog reading a file that never answers does. Ends its loop on the session's request to end,
// then writes "ended in order". Writes "blocking" just before it blocks, "running" once its loop
// runs free.
//
//   blocked_loop_probe block|free GRACE-SECONDS
#include "platform/session_end.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const bool block = std::string(argv[1]) == "block";
    QCoreApplication app(argc, argv);
    const SessionEndWatch watch(std::chrono::seconds(std::atoi(argv[2])));
    QObject::connect(&watch, &SessionEndWatch::endRequested, &app, [] { QCoreApplication::exit(0); });
    int never[2];
    if (pipe(never) != 0)
        return 3;
    QTimer::singleShot(0, &app, [&] {
        std::puts(block ? "blocking" : "running");
        std::fflush(stdout);
        if (block) {
            char byte;
            // Nothing is ever written: only the end of the process ends this read.
            [[maybe_unused]] const auto got = read(never[0], &byte, 1);
        }
    });
    const int code = QCoreApplication::exec();
    std::puts("ended in order");
    std::fflush(stdout);
    return code;
}

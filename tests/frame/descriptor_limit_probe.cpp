// Runs an open action's file dialog, under the guard, in a process that can open only FREE more
// file descriptors than it holds once its application is made. Writes "open" once the dialog
// shows (and cancels it), or "failure: TEXT" with the error box's text; then "goes on" once the
// action is over.
//
//   descriptor_limit_probe FREE
#include "frame/file_dialog.h"
#include "frame/message_boxes.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <set>
#include <sys/resource.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

namespace {

// The descriptor limit under which exactly `free` numbers are unused. The limit caps the numbers,
// not the count, and a probe started from a shell or a test runner may inherit descriptors with
// gaps below them; counting the open ones would leave those gaps free as well.
std::optional<rlim_t> limitLeaving(int free)
{
    std::set<int> used;
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return std::nullopt;
    const int listing = dirfd(fds);
    while (const dirent *entry = readdir(fds)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != listing)
            used.insert(std::atoi(entry->d_name));
    }
    closedir(fds);
    int number = 0;
    for (int unused = 0;; ++number) {
        if (used.count(number))
            continue;
        if (unused == free)
            return static_cast<rlim_t>(number);
        ++unused;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QApplication app(argc, argv);
    QApplication::processEvents(); // whatever the platform opens at its start is open now

    const ScopedMessageBoxHooks hooks({{}, [](const std::string &, const std::string &text) {
                                           std::printf("failure: %s\n", text.c_str());
                                       }});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            poll.stop();
            std::puts("open");
            shown->reject();
        }
    });
    // Started before the limit drops: the undefined-behaviour sanitizer checks the timer's type
    // at this call, and it needs a pipe to read the type safely.
    poll.start(10);

    const std::optional<rlim_t> wanted = limitLeaving(std::atoi(argv[1]));
    rlimit limit = {};
    if (!wanted || getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    limit.rlim_cur = *wanted;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;

    FileDialog dialog(FileDialog::Kind::Open, QStringLiteral("Text File|*.txt"), QStringLiteral("*.txt"));
    RunGuarded([&] { dialog.Execute(nullptr); });
    std::puts("goes on");
    std::fflush(stdout);
    return 0;
}

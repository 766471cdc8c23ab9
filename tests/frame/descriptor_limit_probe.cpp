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
#include <sys/resource.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

namespace {

int openDescriptors()
{
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int count = 0;
    while (readdir(fds))
        ++count;
    closedir(fds);
    return count - 3; // ".", ".." and the listing's own
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QApplication app(argc, argv);
    QApplication::processEvents(); // whatever the platform opens at its start is open now
    const int held = openDescriptors();
    rlimit limit = {};
    if (held < 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    limit.rlim_cur = static_cast<rlim_t>(held) + static_cast<rlim_t>(std::atoi(argv[1]));
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;

    const ScopedMessageBoxHooks hooks({{}, [](const std::string &, const std::string &text) {
                                           std::printf("failure: %s\n", text.c_str());
                                       }});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            poll.stop();
            std::puts("open");
            shown->reject();
        }
    });
    poll.start(10);
    FileDialog dialog(FileDialog::Kind::Open, QStringLiteral("Text File|*.txt"), QStringLiteral("*.txt"));
    RunGuarded([&] { dialog.Execute(nullptr); });
    std::puts("goes on");
    std::fflush(stdout);
    return 0;
}

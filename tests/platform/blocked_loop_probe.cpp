// A program whose one thread blocks in a system call from inside its event loop, as a file
// dialog reading a file that never answers does. Ends its loop on the session's request to end,
// then writes "ended in order". Writes "blocking" just before it blocks, "running" once its loop
// runs free. With a signal number after the grace, the system refuses the process every change of
// that signal's action, as a sandbox may.
//
//   blocked_loop_probe block|free GRACE-SECONDS [REFUSED-SIGNAL]
#include "platform/session_end.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif

// From here on rt_sigaction on `signal` fails with EPERM; every other call goes through.
bool refuseSignalActions(int signal)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rt_sigaction, 0, 3),
        // The signal number's low word, enough for a number below 65.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(signal), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program {static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    if (argc == 4 && !refuseSignalActions(std::atoi(argv[3])))
        return 4;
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

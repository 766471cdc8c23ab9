#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <grp.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Work a test does in a process of its own: as another user, or under limits it must not leave on
// the test's process.

// The user id and group id of "nobody": a test running as root does what permissions must stop as
// this user.
inline constexpr uid_t kNobody = 65534;

// Runs `work` in a forked child and gives back the text it returns; nothing when it throws or the
// child does not finish. `work` sees a copy of this process's memory: what it changes there stays
// in the child, so it says everything it found in the text it returns. It must not wait on
// anything another thread of this process would do, since the child has none.
inline std::optional<std::string> InChild(const std::function<std::string()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        bool sent = false;
        try {
            const std::string said = work();
            sent = ::write(channel[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        } catch (...) {}
        // No destructor of the parent's objects runs here, and no buffer of theirs is flushed twice.
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string said;
    char piece[256];
    for (ssize_t got; (got = ::read(channel[0], piece, sizeof piece)) > 0;)
        said.append(piece, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return said;
}

// Runs `work` as `user` and gives back the text it returns. For another user than this process's,
// in a child (as InChild) that takes the user id, the group id of the same number and no other
// groups; nothing when it cannot. Files the work is to reach must be open to that user: a
// temporary folder is made for its owner alone.
inline std::optional<std::string> RunAs(uid_t user, const std::function<std::string()> &work)
{
    if (user == ::geteuid())
        return work();
    return InChild([&]() -> std::string {
        if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(user)) != 0 || ::setuid(user) != 0)
            throw std::runtime_error("cannot become the user");
        return work();
    });
}

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true; // its shadow memory needs far more address space
#else
inline constexpr bool kAddressSanitized = false;
#endif

// The address space this process has mapped, in bytes: the base of a limit (RLIMIT_AS) that leaves
// a child so much room and no more.
inline rlim_t MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// The bare program the batch cipher is held to: a file enciphered into another by the plainest
// safe road, without any of the program's parts. Reads IN in 4 MiB parts, adds the key to every
// byte (the hand-vectorised add), writes each part to a new file beside OUT, syncs it and renames
// it over OUT.
//
//     bare_batch KEY IN OUT
#include "bench/hand_vectorised_add.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bare_batch: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bare_batch KEY IN OUT\n");
        return 2;
    }
    const auto key = static_cast<unsigned char>(std::atoi(argv[1]));
    const std::string out = argv[3];
    const std::string copy = out + ".bare-new";
    const int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail("open IN");
    const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (to < 0)
        fail("create");
    constexpr std::size_t kPart = std::size_t(4) << 20;
    const std::unique_ptr<char[]> part(new char[kPart]);
    for (;;) {
        const ssize_t got = ::read(in, part.get(), kPart);
        if (got < 0)
            fail("read");
        if (got == 0)
            break;
        hand::VectorisedAddInPlace(part.get(), static_cast<std::size_t>(got), key);
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, part.get() + done, static_cast<std::size_t>(got - done));
            if (put <= 0)
                fail("write");
            done += put;
        }
    }
    if (::fsync(to) != 0)
        fail("fsync");
    ::close(to);
    ::close(in);
    if (::rename(copy.c_str(), out.c_str()) != 0)
        fail("rename");
    return 0;
}

/*
 * Tests for room by trial, holding descriptors on /dev/null open together until `count` is reached
 * or one fails.
 */
#include "platform/descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

std::optional<int> DescriptorShortage(int count)
{
    std::vector<int> opened;
    // Reserved first, so no push_back can throw and leave descriptors open.
    opened.reserve(static_cast<std::size_t>(count));
    std::optional<int> shortage;
    for (int i = 0; i < count; ++i) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Saved before the closes below can change errno.
            shortage = errno;
            break;
        }
        opened.push_back(fd);
    }
    for (const int fd : opened)
        close(fd);
    return shortage;
}

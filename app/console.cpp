#include "app/console.h"

#include "core/argument_text.h"
#include "frame/text_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <string>
#include <unistd.h>

namespace {

// UTF-8 text as the locale's encoding.
std::string inLocaleEncoding(const std::string &utf8)
{
    const char *codeset = nl_langinfo(CODESET);
    if (std::strcmp(codeset, "UTF-8") == 0)
        return utf8;
    iconv_t convert = iconv_open((std::string(codeset) + "//TRANSLIT").c_str(), "UTF-8");
    // iconv_open's failure is (iconv_t)-1; every pointer it gives otherwise is one to close.
    if (reinterpret_cast<std::intptr_t>(convert) == -1) // NOLINT(performance-no-int-to-ptr)
        return utf8;
    std::string out;
    char buffer[256];
    std::string in = utf8;
    char *from = in.data();
    std::size_t left = in.size();
    while (left > 0) {
        char *to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(convert, &from, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character the encoding has no stand-in for becomes "?"; a byte that is no UTF-8
            // (an argument's own) goes out as it came.
            const std::u16string next = ArgumentText(std::string_view(from, std::min<std::size_t>(left, 4)));
            const bool ownByte = next.empty() || (next[0] >= 0xDC80 && next[0] <= 0xDCFF);
            const std::size_t skip = ownByte
                ? 1
                : ArgumentBytes(
                      std::u16string_view(next).substr(0, next[0] >= 0xD800 && next[0] < 0xDC00 ? 2 : 1))
                      .size();
            out += ownByte ? *from : '?';
            from += skip;
            left -= skip;
        }
    }
    iconv_close(convert);
    return out;
}

} // namespace

bool WriteBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool PrintText(int fd, const QString &text)
{
    return WriteBytes(fd, inLocaleEncoding(ArgumentBytes(text.toStdU16String())));
}

void PrintWindowText(std::string_view windowsText)
{
    PrintText(STDERR_FILENO, ToQString(windowsText) + QLatin1Char('\n'));
}

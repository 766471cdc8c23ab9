// Saves one file and nothing else, for a run under strace that kills it at a chosen system call:
//   save_probe FILE
// The new text is two pieces of 5 MiB; the save's own system calls lie between the lines
// "velumo-save-begins" and "velumo-save-ends" it writes to standard error. Exits 0 when the save
// succeeded, 1 with the failure otherwise.
#include "core/files/file_error.h"
#include "core/files/save_whole_file.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: save_probe FILE\n", stderr);
        return 2;
    }
    const std::string piece(5 << 20, 'n');
    constexpr std::string_view kBegins = "velumo-save-begins\n";
    constexpr std::string_view kEnds = "velumo-save-ends\n";
    // Plain write(2) calls, so that the markers are single, known system calls.
    if (::write(2, kBegins.data(), kBegins.size()) < 0)
        return 2;
    try {
        WriteWholeFile(argv[1], 2 * piece.size(),
                       [&](const ByteSink &sink) { return sink(piece) && sink(piece); });
    } catch (const FileError &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    if (::write(2, kEnds.data(), kEnds.size()) < 0)
        return 2;
    return 0;
}

// Runs the key field's memory road in a process of its own (a fork of a test process cannot paint:
// the painter's helper threads stay behind in the parent) and prints its figures on one line:
// taken, box shown, then the resident bytes before, at the paste's peak, at the road's peak and
// after the box. Its arguments are the key's size in MiB and how it comes in: "paste" (Ctrl+V) or
// "accessible" (set as the field's value by a screen reader).
#include "tests/support/key_memory_road.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

#include <QApplication>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const KeyEntry entry =
        std::strcmp(argv[2], "accessible") == 0 ? KeyEntry::AccessibleValue : KeyEntry::Paste;
    const qsizetype characters = qsizetype(std::atoi(argv[1])) << 20;
    bool limited = false;
    const KeyMemoryFigures f = RunKeyMemoryRoad(characters, entry, [&] {
        // Room for the key sixteen times over beyond what is mapped now: a field that grows far
        // past its target fails here rather than taking the machine's memory.
        const long long mapped = KeyMemoryStatusBytes("VmSize:");
        const auto limit = static_cast<rlim_t>(mapped + 16 * characters + (512LL << 20));
        const rlimit space {limit, limit};
        limited = mapped > 0 && ::setrlimit(RLIMIT_AS, &space) == 0;
    });
    if (!limited)
        return 3;
    std::printf("%d %d %lld %lld %lld %lld\n", f.taken ? 1 : 0, f.boxShown ? 1 : 0, f.before, f.pastePeak,
                f.roadPeak, f.after);
    return 0;
}

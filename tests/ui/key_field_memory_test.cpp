// What a long key costs: pasted into the key field, then "Criptografar" until its error box has
// come and gone, measured in a fresh process from the paste on.
#include "tests/support/row_name.h"

#include <sstream>
#include <string>

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // the sanitizer's shadow memory and quarantine hide the figures
#else
constexpr bool kSanitized = false;
#endif

// Keys below and above the C library's largest threshold for blocks of their own (32 MiB): a block
// freed above it goes back to the system at once, one below it only when the program asks.
// The key comes in by Ctrl+V, or set as the field's value by a screen reader.
struct KeyMemoryRow
{
    const char *name;
    int mebibytes;
    const char *entry; // the probe's name for the road in
};

const KeyMemoryRow kKeyMemoryRows[] = {
    {"TenMiBPasted", 10, "paste"},
    {"FortyMiBPasted", 40, "paste"},
    {"NinetySixMiBPasted", 96, "paste"},
    {"FortyMiBSetOnTheBus", 40, "accessible"},
};

class KeyFieldMemory : public testing::TestWithParam<KeyMemoryRow>
{
};

TEST_P(KeyFieldMemory, ALongKeyCostsAtMostEightTimesItsSizeAndIsFreedAfterTheErrorBox)
{
    if (kSanitized)
        GTEST_SKIP() << "resident figures under the sanitizer are its own";
    const long long key = static_cast<long long>(GetParam().mebibytes) << 20;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(VELUMO_KEY_FIELD_MEMORY_PROBE),
                {QString::number(GetParam().mebibytes), QString::fromLatin1(GetParam().entry)});
    ASSERT_TRUE(probe.waitForStarted(30000)) << probe.errorString().toStdString();
    ASSERT_TRUE(probe.waitForFinished(120000)) << "the probe hangs";
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(probe.exitCode(), 0) << "3: no address-space limit could be set";
    std::istringstream line(probe.readAllStandardOutput().toStdString());
    int taken = 0;
    int boxShown = 0;
    long long before = 0;
    long long pastePeak = 0;
    long long roadPeak = 0;
    long long after = 0;
    ASSERT_TRUE(line >> taken >> boxShown >> before >> pastePeak >> roadPeak >> after);
    const auto mib = [](long long bytes) {
        return std::to_string(bytes >> 20) + " MiB";
    };
    ASSERT_EQ(taken, 1) << "the key was refused";
    EXPECT_EQ(boxShown, 1) << "no error box";
    EXPECT_LE(roadPeak - before, 8 * key)
        << "peak +" << mib(roadPeak - before) << " for a key of " << mib(key) << " (the key's entry alone +"
        << mib(pastePeak - before) << ")";
    // The field's own copy, two bytes a character, and no more than a byte a character besides.
    EXPECT_LE(after - before, 3 * key) << "+" << mib(after - before) << " still in use after the box";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyFieldMemory, testing::ValuesIn(kKeyMemoryRows), RowName());

} // namespace

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct LimitRow
{
    const char *name;
    int free; // descriptors the probe can still open
    const char *written;
};

void PrintTo(const LimitRow &row, std::ostream *os)
{
    *os << row.name;
}

const LimitRow kLimitRows[] = {
    {"NoneLeftFailsWithTheSystemsText", 0, "failure: Too many open files.\ngoes on\n"},
    {"TooFewForTheDialogFails", 3, "failure: Too many open files.\ngoes on\n"},
    {"EnoughOpensTheDialog", 32, "open\ngoes on\n"},
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class DescriptorLimit : public testing::TestWithParam<LimitRow>
{
};

TEST_P(DescriptorLimit, DialogOpensOrFailsClearlyAndTheProgramGoesOn)
{
    // The undefined-behaviour sanitizer opens a pipe to read an object's type safely; with no
    // descriptor left it reports every such object as broken. The path is the same as with too
    // few, which runs there.
    if (kSanitized && GetParam().free == 0)
        GTEST_SKIP() << "the sanitizer needs descriptors of its own";
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(VELUMO_DESCRIPTOR_LIMIT_PROBE), {QString::number(GetParam().free)});
    ASSERT_TRUE(probe.waitForStarted(30000)) << probe.errorString().toStdString();
    ASSERT_TRUE(probe.waitForFinished(30000)) << "the probe hangs";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(probe.readAllStandardOutput().toStdString(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Table, DescriptorLimit, testing::ValuesIn(kLimitRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

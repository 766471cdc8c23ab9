/*
 * Runs handlers that throw through RunGuarded and ConnectGuarded and checks that a failure becomes
 * one error box while control returns to the caller. The fixture hooks the message boxes, so what
 * would be shown lands in a vector as a (title, text) pair and no box waits for an answer. A table
 * covers the kinds of exception; single tests cover a quiet handler, an error box that throws and
 * a connected button.
 */
#include "core/exception.h"
#include "frame/application_title.h"
#include "frame/message_boxes.h"

#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using Shown = std::vector<std::pair<std::string, std::string>>; // (title, text)

class Guard : public testing::Test
{
protected:
    // Declared before the hooks, whose lambda appends to it: members are destroyed in reverse
    // order, so the hook goes first.
    Shown failures;
    ScopedMessageBoxHooks recordFailures {
        {.notice = {}, .failure = [this](const std::string &title, const std::string &text) {
             failures.emplace_back(title, text);
         }}};
};

struct GuardRow
{
    const char *name;
    std::function<void()> handler;
    std::string shown;
};

void PrintTo(const GuardRow &row, std::ostream *out)
{
    *out << row.name;
}

class GuardedHandler : public Guard, public testing::WithParamInterface<GuardRow>
{
};

TEST_P(GuardedHandler, ShowsTheFailureInTheErrorBoxAndReturns)
{
    RunGuarded(GetParam().handler);
    EXPECT_EQ(failures, (Shown {{ApplicationTitle(), GetParam().shown}}));
}

struct DerivedFailure : Exception
{
    using Exception::Exception;
};

// The last text is what the box receives, final full stop included. An int carries no message, so
// throwing 42 must give the fixed text.
const GuardRow kGuardRows[] = {
    {"OwnFailure", [] { throw Exception("'12a' is not a valid integer value"); },
     "'12a' is not a valid integer value."},
    {"DerivedFailureKeepsItsMessage", [] { throw DerivedFailure("Text exceeds memo capacity"); },
     "Text exceeds memo capacity."},
    {"OutOfMemory", [] { throw std::bad_alloc(); }, "Out of memory."},
    {"OtherStandardException", [] { throw std::runtime_error("Stream write error"); }, "Stream write error."},
    {"MessageEndingInAMarkGetsNoFullStop", [] { throw Exception("Chave!!!"); }, "Chave!!!"},
    {"AnythingElse", [] { throw 42; }, "Unknown failure."},
};
INSTANTIATE_TEST_SUITE_P(Failures, GuardedHandler, testing::ValuesIn(kGuardRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Guard, AHandlerThatEndsNormallyShowsNothing)
{
    bool ran = false;
    RunGuarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(failures.empty());
}

TEST_F(Guard, AFailingErrorBoxDoesNotEscapeEither)
{
    // Takes over from the fixture's hooks until this test ends, so reporting the failure throws in
    // its turn.
    const ScopedMessageBoxHooks failing {
        {.notice = {}, .failure = [](const std::string &, const std::string &) {
             throw std::bad_alloc();
         }}};
    EXPECT_NO_THROW(RunGuarded([] { throw Exception("Stream write error"); }));
}

TEST_F(Guard, AConnectedHandlerFailsAndTheSameButtonWorksAgainAtOnce)
{
    QPushButton button;
    int runs = 0;
    ConnectGuarded(&button, &QPushButton::clicked, &button, [&] {
        ++runs;
        // Only the first click throws: two runs with one recorded failure show that the connection
        // survived.
        if (runs == 1)
            throw Exception("Cannot create file \"/x\". Permission denied");
    });

    button.click();
    button.click();

    EXPECT_EQ(runs, 2);
    EXPECT_EQ(failures, (Shown {{ApplicationTitle(), "Cannot create file \"/x\". Permission denied."}}));
}

} // namespace

// Tests for checking the test runner itself (tests/runner/runner_probe_test.py): one leaves
// state behind that the next must not see, and the others fail, crash or hang on request.
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {

bool g_leftBehind = false;

bool asked(const char *name)
{
    return std::getenv(name) != nullptr;
}

} // namespace

TEST(Probe, ALeavesStateBehind)
{
    g_leftBehind = true;
}

TEST(Probe, BSeesNoStateLeftBehind)
{
    EXPECT_FALSE(g_leftBehind) << "state left behind by an earlier test";
}

TEST(Probe, FailsWhenAsked)
{
    if (asked("LX_PROBE_FAIL"))
        ADD_FAILURE() << "planted failure";
}

TEST(Probe, CrashesWhenAsked)
{
    if (asked("LX_PROBE_CRASH"))
        std::abort();
}

TEST(Probe, HangsWhenAsked)
{
    if (asked("LX_PROBE_HANG"))
        std::this_thread::sleep_for(std::chrono::seconds(120));
}

TEST(Probe, DISABLED_NeverRuns)
{
    ADD_FAILURE() << "a disabled test ran";
}

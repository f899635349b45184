#pragma once

#include <ctime>

namespace lxtest {

// The processor time this thread has used, in milliseconds. Gaps between yields measured in
// it do not grow when other processes load the machine, as wall-clock gaps do.
inline long long ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A wall-clock bound for "answers within 100 ms" checks: sanitizer builds on a loaded test
// machine can lose the processor for longer than the yield interval itself.
inline constexpr long long kWallClockSlackMs = 250;

} // namespace lxtest

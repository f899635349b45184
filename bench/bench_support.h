#pragma once

// Small pieces the benches share: a settings home of the bench's own, a fixed random generator
// for reproducible data and the process's peak memory.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lxbench {

// Points the suite's settings and folders at the temporary folder, so that a bench never reads
// or changes the user's. False when the folder could not be made.
inline bool UseHomeIn(const QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    qputenv("LANTROVEX_HOME", QFile::encodeName(home.path()));
    return true;
}

// A fixed, portable generator (splitmix64): the data is the same on every machine.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // 0 to n - 1 (n above 0).
    int below(int n) { return int(next() % std::uint64_t(n)); }

private:
    std::uint64_t m_state;
};

// The middle value of times (the upper middle of an even count); times is not empty.
inline double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The process's peak resident memory in KiB (VmHWM: unlike ru_maxrss, not carried over from
// the parent across exec); 0 when it cannot be read.
inline long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace lxbench

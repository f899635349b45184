#include "runtime/shuffled_numbers.h"

#include <numeric>
#include <random>
#include <utility>

namespace {

// SplitMix64: a small generator with a fixed, published output sequence.
struct SplitMix64
{
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in 0 to bound - 1 (bound above 0), by rejection so that no value is favoured.
    std::uint64_t below(std::uint64_t bound)
    {
        const std::uint64_t limit = ~std::uint64_t(0) - (~std::uint64_t(0) % bound);
        std::uint64_t v = next();
        while (v >= limit)
            v = next();
        return v % bound;
    }
};

std::optional<std::uint64_t> &defaultSeed()
{
    static std::optional<std::uint64_t> seed;
    return seed;
}

std::uint64_t systemSeed()
{
    if (defaultSeed())
        return *defaultSeed();
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
}

} // namespace

TShuffledNumbers::TShuffledNumbers(std::int32_t n, std::optional<std::uint64_t> seed)
    : m_seed(seed ? *seed : systemSeed())
{
    if (n < 1)
        return;
    m_numbers.resize(std::size_t(n));
    std::iota(m_numbers.begin(), m_numbers.end(), 0);
    SplitMix64 random{m_seed};
    // Fisher-Yates: place i takes one of the numbers not yet placed.
    for (std::size_t i = m_numbers.size() - 1; i > 0; --i)
        std::swap(m_numbers[i], m_numbers[random.below(i + 1)]);
}

void TShuffledNumbers::SetDefaultSeed(std::optional<std::uint64_t> seed)
{
    defaultSeed() = seed;
}

std::int32_t TShuffledNumbers::Number(std::int32_t i) const
{
    return i >= 0 && i < Count() ? m_numbers[std::size_t(i)] : -1;
}

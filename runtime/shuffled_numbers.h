#pragma once

// A random permutation of the numbers 0 to n - 1, for sampling entries of a list in random
// order. The same seed gives the same permutation on every machine (the generator and the
// shuffle are our own, not the standard library's implementation-defined distributions).

#include <cstdint>
#include <optional>
#include <vector>

class TShuffledNumbers
{
public:
    // n below 1 gives an empty permutation. Without a seed, the default seed is taken when one
    // is set, otherwise one is drawn from the system.
    explicit TShuffledNumbers(std::int32_t n, std::optional<std::uint64_t> seed = std::nullopt);

    // Makes every later permutation made without a seed reproducible (tests of the routines
    // that shuffle); nullopt goes back to seeds from the system.
    static void SetDefaultSeed(std::optional<std::uint64_t> seed);

    std::int32_t Count() const { return static_cast<std::int32_t>(m_numbers.size()); }
    // The number at place i (0 to Count - 1); -1 outside.
    std::int32_t Number(std::int32_t i) const;
    const std::vector<std::int32_t> &Numbers() const { return m_numbers; }
    std::uint64_t Seed() const { return m_seed; }

private:
    std::vector<std::int32_t> m_numbers;
    std::uint64_t m_seed;
};

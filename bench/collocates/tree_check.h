#pragma once

// The regression check of the general word tree: a million distinct keys added in ascending
// order, and again in descending order, each added and walked within a second.

namespace lxbench {
// Prints each order's time; false when one took more than a second or lost a key.
bool TreeRegressionCheck(int keys = 1000000);
} // namespace lxbench

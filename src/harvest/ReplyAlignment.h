#pragma once

#include <vector>

// The longest chain of matches between two sequences: item i of the first may match any of candidates[i]
// (indices into the second, ascending). Returns, per item, the index it matches or -1, the matched indices
// strictly increasing in item order and as many as possible (Hunt and Szymanski's reduction to a longest
// increasing subsequence, n log n in the number of candidates).
std::vector<int> alignInOrder(const std::vector<std::vector<int>> &candidates);

#include "harvest/ReplyAlignment.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int noMatch = INT_MIN;

// Of equally long chains, the one found last wins: the latest items are matched.
std::vector<int> longestChain(const std::vector<std::vector<int>> &candidates)
{
    struct Link
    {
        int item;
        int index;
        int previous; // the link before it in its chain; -1 at a chain's start
    };
    std::vector<Link> links;
    std::vector<int> tailIndex; // per chain length, the smallest last index of a chain that long
    std::vector<int> tailLink;
    for (int item = 0; item < int(candidates.size()); ++item) {
        // Largest first, so that one item never extends a chain it already ends.
        for (auto it = candidates[size_t(item)].rbegin(); it != candidates[size_t(item)].rend(); ++it) {
            const int index = *it;
            const size_t length = size_t(std::lower_bound(tailIndex.begin(), tailIndex.end(), index) - tailIndex.begin());
            links.push_back({item, index, length > 0 ? tailLink[length - 1] : -1});
            if (length == tailIndex.size()) {
                tailIndex.push_back(index);
                tailLink.push_back(int(links.size()) - 1);
            } else {
                tailIndex[length] = index;
                tailLink[length] = int(links.size()) - 1;
            }
        }
    }
    std::vector<int> matched(candidates.size(), noMatch);
    for (int link = tailLink.empty() ? -1 : tailLink.back(); link >= 0; link = links[size_t(link)].previous)
        matched[size_t(links[size_t(link)].item)] = links[size_t(link)].index;
    return matched;
}

} // namespace

std::vector<int> alignInOrder(const std::vector<std::vector<int>> &candidates)
{
    // Solved backwards (items reversed, indices negated), so that of equally long chains the one with the
    // earliest items wins: of a double post with one reply stored, the first is the stored one.
    const size_t n = candidates.size();
    std::vector<std::vector<int>> backwards(n);
    for (size_t i = 0; i < n; ++i) {
        const std::vector<int> &forward = candidates[n - 1 - i];
        for (auto it = forward.rbegin(); it != forward.rend(); ++it)
            backwards[i].push_back(-*it);
    }
    const std::vector<int> found = longestChain(backwards);
    std::vector<int> matched(n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (found[i] != noMatch)
            matched[n - 1 - i] = -found[i];
    }
    return matched;
}

#include "parser/keyword_hint.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "parser/token.h"

namespace {

constexpr int MaxHintEdits = 2;

}  // namespace

int EditDistance(std::string_view a, std::string_view b, int limit) {
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    if (std::abs(n - m) > limit) {
        return limit + 1;  // so many insertions or deletions at least: long words cost nothing
    }
    // Three rows of the dynamic programme: two back (for swaps), the last and this one.
    std::vector<int> older(m + 1), previous(m + 1), current(m + 1);
    for (int j = 0; j <= m; ++j) {
        previous[j] = j;
    }
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        for (int j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d = std::min(d, older[j - 2] + 1);
            }
            current[j] = d;
        }
        std::swap(older, previous);
        std::swap(previous, current);
    }
    return std::min(previous[m], limit + 1);
}

std::string NearestKeyword(std::string_view word) {
    const std::string* best = nullptr;
    int bestDistance = MaxHintEdits + 1;
    for (const std::string& keyword : KeywordTexts()) {
        // Only a strictly nearer keyword replaces the one found: ties keep the earlier.
        const int distance = EditDistance(word, keyword, bestDistance - 1);
        if (distance < bestDistance) {
            best = &keyword;
            bestDistance = distance;
        }
    }
    if (!best || bestDistance >= static_cast<int>(word.size())) {
        return {};
    }
    return *best;
}

std::string KeywordHint(std::string_view word) {
    const std::string keyword = NearestKeyword(word);
    return keyword.empty() ? std::string() : "Did you mean '" + keyword + "'?";
}

/*
 * Holds the fixed list of subcommand names and matches words against it, exactly or by edit
 * distance. nearestSubcommand hands the list to nearestName, which measures each name with
 * editDistance and keeps the closest.
 */
#include "flictool/commands/command_names.h"

#include <algorithm>
#include <array>
#include <vector>

namespace flictool {

namespace {

constexpr std::array<const char*, 10> Names{"info", "gif", "png", "webp", "y4m", "stamp", "thumb", "sheet", "bench", "make"};

// Edits from a to b, two neighbours swapped counting as one (optimal string alignment).
size_t editDistance(const std::string& a, const std::string& b)
{
    // d[i][j] is the distance between the first i letters of a and the first j of b, so the answer
    // ends up in the last cell.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // "gfi" for "gif" costs 1 here, where two changed letters would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

bool isSubcommand(const std::string& word) { return std::find(Names.begin(), Names.end(), word) != Names.end(); }

std::string nearestName(const std::string& word, const std::vector<std::string>& names)
{
    // Long words are file names, not typos; the table stays small.
    if (word.size() > 24) return {};
    std::string best;
    // One more than the largest distance accepted; as the test is strict, the earlier name wins a
    // tie.
    size_t bestDistance = 3;
    for (const std::string& name : names) {
        const size_t distance = editDistance(word, name);
        if (distance < bestDistance) best = name, bestDistance = distance;
    }
    return best;
}

std::string nearestSubcommand(const std::string& word)
{
    if (word.size() > 16) return {};
    return nearestName(word, std::vector<std::string>(Names.begin(), Names.end()));
}

std::string subcommandList()
{
    std::string list;
    for (const char* name : Names) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

}  // namespace flictool

// The subcommands by name, for telling a typo from a file name and suggesting what was meant.
#pragma once

#include <string>
#include <vector>

namespace flictool {

bool isSubcommand(const std::string& word);
// The subcommand nearest to `word` by edits (a letter added, dropped, changed or two swapped),
// when one is within two; else empty.
std::string nearestSubcommand(const std::string& word);
// The same among any names (a subcommand's options, say).
std::string nearestName(const std::string& word, const std::vector<std::string>& names);
// "info, gif, png, ..." for messages.
std::string subcommandList();

}  // namespace flictool

// The subcommands by name, for telling a typo from a file name and suggesting what was meant.
#pragma once

#include <string>

namespace flictool {

bool isSubcommand(const std::string& word);
// The subcommand nearest to `word` by edits (a letter added, dropped, changed or two swapped),
// when one is within two; else empty.
std::string nearestSubcommand(const std::string& word);
// "info, gif, png, ..." for messages.
std::string subcommandList();

}  // namespace flictool

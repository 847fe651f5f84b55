// The manual and the tool cannot drift apart: every option that --help shows, of the tool and of
// each subcommand, is in the manual (in the subcommand's own section, and described in a list
// entry somewhere), and a subcommand's section names no option that its --help lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "flictool/tests/tool_runner.h"

using namespace flictooltest;

namespace {

// The page as a reader sees its words: fonts dropped, "\-" a dash.
std::string manual()
{
    std::ifstream in(FLICTOOL_MANUAL);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// From a heading to the next of its level or above.
std::string section(const std::string& page, const std::string& heading)
{
    const size_t start = page.find("\n" + heading + "\n");
    if (start == std::string::npos) return {};
    const size_t end = page.find("\n.S", start + heading.size() + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The options that a --help lists, --help itself aside: the long name, and the short one
// ("" when there is none).
std::map<std::string, std::string> helpOptions(const std::string& help)
{
    std::map<std::string, std::string> options;
    std::istringstream lines(help.substr(help.find("Options:")));
    const std::regex option(R"(^  (-[a-z])?,?(--[a-z0-9-]+))");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, option) && match[2] != "--help") options[match[2]] = match[1];
    }
    return options;
}

// The option by either name, as a word of its own.
bool names(const std::string& text, const std::string& longName, const std::string& shortName)
{
    const auto word = [&](const std::string& name) { return std::regex_search(text, std::regex(name + "([^a-z-]|$)")); };
    return word(longName) || (!shortName.empty() && word(shortName));
}

std::set<std::string> mentioned(const std::string& text)
{
    std::set<std::string> options;
    const std::regex option(R"(--[a-z][a-z0-9-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

// A list entry (.TP) whose tag names the option.
bool described(const std::string& page, const std::string& option)
{
    return std::regex_search(page, std::regex("\n\\.TP\n[^\n]*" + option + "([^a-z-]|$)"));
}

TEST(Manual, DocumentsEveryOptionOfEverySubcommand)
{
    const std::string page = manual();
    ASSERT_FALSE(page.empty()) << FLICTOOL_MANUAL;
    // The page names the version it documents.
    const ToolRun version = runTool({"--version"});
    ASSERT_EQ(version.exitStatus, 0);
    EXPECT_NE(page.substr(0, page.find('\n')).find("\"" + version.out.substr(0, version.out.find('\n')) + "\""), std::string::npos)
        << version.out;
    const ToolRun main = runTool({"--help"});
    ASSERT_EQ(main.exitStatus, 0);
    for (const auto& [option, shortName] : helpOptions(main.out)) {
        EXPECT_TRUE(names(section(page, ".SH OPTIONS"), option, shortName)) << option;
        EXPECT_TRUE(described(page, option)) << option;
    }

    std::istringstream lines(main.out.substr(main.out.find("Subcommands:")));
    std::vector<std::string> subcommands;
    const std::regex entry(R"(^  ([a-z0-9]+) )");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, entry)) subcommands.push_back(match[1]);
    }
    ASSERT_GE(subcommands.size(), 8u) << main.out;
    for (const auto& name : subcommands) {
        SCOPED_TRACE(name);
        const std::string own = section(page, ".SS " + name);
        ASSERT_FALSE(own.empty()) << "no section .SS " << name;
        const ToolRun help = runTool({name, "--help"});
        ASSERT_EQ(help.exitStatus, 0);
        EXPECT_NE(help.out.find("Examples:\n  flictool " + name), std::string::npos) << help.out;
        const std::map<std::string, std::string> options = helpOptions(help.out);
        for (const auto& [option, shortName] : options) {
            EXPECT_TRUE(names(own, option, shortName)) << option << " is not in the section of " << name;
            EXPECT_TRUE(described(page, option)) << option << " is described nowhere";
        }
        for (const auto& option : mentioned(own)) EXPECT_EQ(options.count(option), 1u) << name << " has no " << option;
    }
}

}  // namespace

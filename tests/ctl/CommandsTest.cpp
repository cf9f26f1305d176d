// kv27-ctl's commands: each command the command line takes has its object,
// named as it is typed, and --help lists exactly those commands.
#include "ctl/CommandLine.h"
#include "ctl/Context.h"
#include "ctl/Program.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

// The command words at the start of the lines of --help's "Commands:" part.
std::set<std::string> HelpCommands() {
    const std::string help = ctl::HelpText();
    const auto begin = help.find("Commands:\n");
    const auto end = help.find("\n\n", begin);
    std::istringstream part(help.substr(begin, end - begin));
    std::set<std::string> names;
    for (std::string line; std::getline(part, line);) {
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
        names.insert(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

TEST(CtlCommands, EveryCommandInHelpHasItsObjectAndNoneElse) {
    std::set<std::string> parsed;
    for (std::size_t i = 0; i < ctl::kCommandCount; ++i) {
        const auto command = static_cast<ctl::Command>(i);
        const std::string name(ctl::CommandName(command));
        parsed.insert(name);
        ctl::Options options;
        options.command = command;
        const auto object = ctl::Program::MakeCommand(options, stdout, stderr);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->Name(), name);
    }
    EXPECT_EQ(parsed.size(), ctl::kCommandCount);
    EXPECT_EQ(HelpCommands(), parsed);
}

}  // namespace

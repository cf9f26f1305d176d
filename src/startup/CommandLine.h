#pragma once

// kv27-console's own command line, as a table: --help prints it, and the man
// page is made from that same help text, so neither can miss an option. Plain
// C++ so that the man page generator needs no display and no Qt.

#include "Language.h"

#include <optional>
#include <string>
#include <vector>

namespace startup {

struct ConsoleOptions {
    bool help = false;
    bool version = false;
    Language language = Language::Chinese;
    bool languageGiven = false;  // --lang was given: it overrides the settings file
    bool fastReplies = false;    // --fast-replies: as [Config] FastReplies=1
};

struct ConsoleCommandLine {
    ConsoleOptions options;
    // Everything that is not one of ours, in order, for Qt to take its own
    // options (-platform, -style, ...) from; whatever Qt leaves is an error.
    std::vector<std::string> others;
};

// `args` are the arguments after the program name. nullopt with a one-line
// reason in `error` when one of our options is given wrongly.
std::optional<ConsoleCommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

std::string ConsoleHelpText();
std::string ConsoleVersionText();

}  // namespace startup

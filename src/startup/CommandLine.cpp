#include "CommandLine.h"

#include "platform/Brand.h"

#include <string_view>

namespace startup {
namespace {

// The caption and the splash show Brand.h's version; the package takes the
// build's. One number, checked here so that they cannot part.
static_assert(std::string_view(platform::kVersion) == "V" KV27_VERSION,
              "Brand.h kVersion and the project version differ");

constexpr std::size_t kHelpColumn = 24;

struct OptionRow {
    const char* name;
    const char* valueName;  // nullptr: a flag without a value
    const char* help;
    const char* accepted;  // the values it takes, for the error message; nullptr: not a short list
    // Stores the value (empty for a flag); false if the value is not one this option takes.
    bool (*apply)(ConsoleOptions& options, const std::string& value);
};

// One row per option; --help and the man page list them in this order.
const OptionRow kOptions[] = {
    {"--help", nullptr, "show this text and exit", nullptr,
     [](ConsoleOptions& o, const std::string&) { return o.help = true; }},
    {"--version", nullptr, "show the version and exit", nullptr,
     [](ConsoleOptions& o, const std::string&) { return o.version = true; }},
    {"--lang", "LANG", "show the console in LANG: zh (Chinese, default) or en", kLanguageCodes,
     [](ConsoleOptions& o, const std::string& v) {
         const auto language = ParseLanguage(v);
         if (language) o.language = *language;
         return o.languageGiven = language.has_value();
     }},
    {"--fast-replies", nullptr,
     "take each reply as soon as it is complete instead of after the\n"
     "                        300 ms settle time (as FastReplies=1 in [Config])",
     nullptr, [](ConsoleOptions& o, const std::string&) { return o.fastReplies = true; }},
};

const OptionRow* FindOption(const std::string& name) {
    for (const auto& row : kOptions) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

}  // namespace

std::optional<ConsoleCommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    ConsoleCommandLine result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionRow* row = FindOption(name);
        if (!row) {
            result.others.push_back(args[i]);
            continue;
        }
        if (!row->valueName && value) {
            error = "option " + name + " takes no value";
            return std::nullopt;
        }
        if (row->valueName && !value) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value " + row->valueName;
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!row->apply(result.options, value.value_or(std::string()))) {
            error = "bad value '" + *value + "' for " + name;
            if (row->accepted) error += std::string(" (one of: ") + row->accepted + ")";
            return std::nullopt;
        }
    }
    return result;
}

std::string ConsoleHelpText() {
    std::string text =
        "Usage: kv27-console [OPTION]...\n"
        "The desktop console for the KV27-N four-channel temperature transmitter\n"
        "module on a serial line (Modbus RTU): pick a port, open it, and read or set\n"
        "the module's temperatures, offsets, address and line settings. Every frame\n"
        "sent and every reply accepted is shown in the monitor box.\n"
        "\n"
        "Options:\n";
    for (const auto& row : kOptions) {
        std::string left = std::string("  ") + row.name;
        if (row.valueName) left += std::string(" ") + row.valueName;
        // A long option name gets its description on the next line, aligned like the others.
        left += left.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - left.size(), ' ')
                                               : "\n" + std::string(kHelpColumn, ' ');
        text += left + row.help + "\n";
    }
    text +=
        "\n"
        "Qt's own options, such as -platform NAME or -style NAME, are accepted too.\n"
        "The settings (which device each COM number opens, the last port and baud\n"
        "rate, the module's guard values) are kept in\n"
        "~/.config/kv27-console/kv27-console.ini ($XDG_CONFIG_HOME is honoured).\n"
        "Language=en in its [Config] section shows the console in English when\n"
        "--lang is not given; the system's language never changes it.\n"
        "An unknown option is an error (exit status 2).\n";
    return text;
}

std::string ConsoleVersionText() {
    return "kv27-console " KV27_VERSION
           "\n"
           "Copyright (c) 2026 KV27 console developers\n"
           "Released under the MIT licence.\n";
}

}  // namespace startup

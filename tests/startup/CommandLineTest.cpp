/*
 * Tests the console's command-line parsing and the fast-replies switch. ParseCommandLine takes out
 * the options it knows, help, version, lang and fast-replies, and passes every other argument
 * through in order for Qt. The help and version texts are checked for their layout and first line.
 * FastReplies is checked against the option and against a stored setting, with XDG_CONFIG_HOME
 * pointed at a temporary directory while the test runs.
 */
#include "platform/SettingsStore.h"
#include "startup/CommandLine.h"
#include "startup/FastReplies.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

using startup::ParseCommandLine;

namespace {

// One parse: its arguments, the expected help and version flags, and the arguments left for Qt.
struct Case {
    std::vector<std::string> args;
    bool help;
    bool version;
    std::vector<std::string> others;
};

TEST(CommandLine, TakesOurOptionsAndLeavesTheRestToQt) {
    const Case cases[] = {
        {{}, false, false, {}},
        {{"--help"}, true, false, {}},
        {{"--version"}, false, true, {}},
        {{"--version", "--help"}, true, true, {}},
        // Qt's options and their values pass through in order, ours are taken out.
        {{"-platform", "offscreen", "--help", "-style", "Fusion"},
         true,
         false,
         {"-platform", "offscreen", "-style", "Fusion"}},
        {{"--platform=xcb"}, false, false, {"--platform=xcb"}},
        {{"--bogus", "stray"}, false, false, {"--bogus", "stray"}},
        // Only whole names: a prefix or a single dash is not ours.
        {{"--hel", "-help", "--versions"}, false, false, {"--hel", "-help", "--versions"}},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto parsed = ParseCommandLine(c.args, error);
        ASSERT_TRUE(parsed.has_value()) << error;
        // The argument count shows which case failed.
        EXPECT_EQ(parsed->options.help, c.help) << c.args.size();
        EXPECT_EQ(parsed->options.version, c.version);
        EXPECT_EQ(parsed->others, c.others);
    }
}

TEST(CommandLine, LangChoosesTheLanguageAndRefusesOnesItDoesNotKnow) {
    using startup::Language;
    struct LangCase {
        std::vector<std::string> args;
        bool ok;
        bool given;
        Language language;
    };
    const LangCase cases[] = {
        {{}, true, false, Language::Chinese},
        {{"--lang", "en"}, true, true, Language::English},
        {{"--lang=en"}, true, true, Language::English},
        {{"--lang", "zh"}, true, true, Language::Chinese},
        {{"--lang", "en", "--lang", "zh"}, true, true, Language::Chinese},  // the last one counts
        {{"--lang", "fr"}, false, false, Language::Chinese},
        {{"--lang", "EN"}, false, false, Language::Chinese},
        {{"--lang", "en_US.UTF-8"}, false, false, Language::Chinese},
        {{"--lang="}, false, false, Language::Chinese},
        {{"--lang"}, false, false, Language::Chinese},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto parsed = ParseCommandLine(c.args, error);
        const std::string shown = c.args.empty() ? "(none)" : c.args.back();
        // For a refused --lang the error is checked on its own terms below; an accepted one is
        // checked for its language.
        ASSERT_EQ(parsed.has_value(), c.ok) << shown;
        if (!c.ok) {
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
            EXPECT_NE(error.find("--lang"), std::string::npos) << error;
            // Only cases with a value after --lang must list the known languages; "--lang=" and a
            // bare "--lang" need not.
            if (c.args.size() == 2) {
                EXPECT_NE(error.find("zh, en"), std::string::npos) << error;
            }
            continue;
        }
        EXPECT_EQ(parsed->options.languageGiven, c.given) << shown;
        EXPECT_EQ(parsed->options.language, c.language) << shown;
        // The value after --lang is consumed with it, so nothing is left for Qt.
        EXPECT_TRUE(parsed->others.empty());
    }
}

TEST(CommandLine, RefusesAValueForAFlag) {
    // A flag given a value is refused, even an empty one after "=".
    for (const auto& args : {std::vector<std::string>{"--help=yes"}, std::vector<std::string>{"--version="}}) {
        std::string error;
        EXPECT_FALSE(ParseCommandLine(args, error).has_value()) << args[0];
        EXPECT_NE(error.find("takes no value"), std::string::npos) << error;
    }
}

// Descriptions line up in one column, as the man page generator reads them.
TEST(CommandLine, HelpListsEachOptionInTheDescriptionColumn) {
    std::istringstream help(startup::ConsoleHelpText());
    std::vector<std::string> options;
    for (std::string line; std::getline(help, line);) {
        // Option lines start with two spaces and "--"; every other line is skipped.
        if (line.rfind("  --", 0) != 0) continue;
        options.push_back(line.substr(2, line.find(' ', 2) - 2));
        // Past the name and its value's name, if it takes one.
        EXPECT_EQ(line.find_first_not_of(' ', line.find("  ", 2)), 24u) << line;
    }
    EXPECT_EQ(options, (std::vector<std::string>{"--help", "--version", "--lang", "--fast-replies"}));
    EXPECT_EQ(startup::ConsoleHelpText().rfind("Usage: kv27-console ", 0), 0u);
}

TEST(CommandLine, VersionNamesTheProgramTheBuildAndTheLicence) {
    const std::string text = startup::ConsoleVersionText();
    // KV27_VERSION is joined to the literal, so the first line is the program name and version.
    EXPECT_EQ(text.rfind("kv27-console " KV27_VERSION "\n", 0), 0u) << text;
    EXPECT_NE(text.find("MIT"), std::string::npos);
}

}  // namespace

namespace {

TEST(FastReplies, TheOptionOrTheSettingTurnsThemOnAndNothingElse) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // The variable is saved so it can be restored; while changed, the settings file is looked up
    // under the temporary directory.
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString app = QStringLiteral("kv27-fast-replies-test");
    struct Case {
        bool option;
        const char* setting;  // nullptr: no key at all
        bool fast;
    };
    // " 1 " counts as on, "yes" does not, and the option turns fast replies on even over a stored
    // "0".
    const Case cases[] = {
        {false, nullptr, false}, {false, "1", true},    {false, " 1 ", true}, {false, "0", false},
        {false, "yes", false},   {true, nullptr, true}, {true, "0", true},
    };
    for (const Case& c : cases) {
        // Removing the file leaves each case without the key unless it writes one.
        QFile::remove(platform::SettingsStore::FilePath(app));
        if (c.setting)
            platform::SettingsStore::SaveSetting(app, QStringLiteral("Config"), QStringLiteral("FastReplies"),
                                                 QString::fromLatin1(c.setting));
        startup::ConsoleOptions options;
        options.fastReplies = c.option;
        EXPECT_EQ(startup::FastReplies(options, app), c.fast) << c.option << " " << (c.setting ? c.setting : "-");
    }
    // Puts the variable back as it was, unset if it had not been set.
    if (before.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", before);
}

}  // namespace

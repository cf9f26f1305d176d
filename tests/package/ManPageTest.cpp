/*
 * Checks that ManPage turns a program's --help text into a roff manual page. EscapeText guards
 * text that roff would read as a request or a hyphen. The help's headings become sections and its
 * two-space-indented items become .TP items, with kInfo's extra sections after them. The helpers
 * split text into lines, take item names from a help text and the line after each .TP from a page,
 * so the last test can match each listed item of the three real programs, in order, to an item of
 * its page.
 */
#include "ManPage.h"
#include "ctl/CommandLine.h"
#include "SimOptions.h"
#include "startup/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

using kv27::manpage::EscapeText;
using kv27::manpage::ManPage;
using kv27::manpage::PageInfo;

namespace {

// getline drops each '\n'. A last line without a newline is still kept, and a trailing newline
// adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The option lines of a help text, by the first word (e.g. "--link").
std::vector<std::string> OptionNames(const std::string& help) {
    std::vector<std::string> names;
    for (const auto& line : Lines(help)) {
        // Options, and the items of other lists (commands, exit statuses).
        if (line.size() < 3 || line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        // "--baud=RATE" gives "--baud". Without '=', find returns npos and substr keeps the whole
        // word.
        names.push_back(name.substr(0, name.find('=')));
    }
    return names;
}

// An option name as the page shows it: every hyphen a minus sign.
std::string PageName(const std::string& name) {
    std::string out;
    // "--link" becomes "\-\-link", the form in which the page's .TP lines begin.
    for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// The line after each ".TP": the option's own line in the page.
std::vector<std::string> TaggedLines(const std::string& page) {
    const auto lines = Lines(page);
    std::vector<std::string> tags;
    // The i + 1 bound keeps lines[i + 1] in range. A ".TP" on the last line gives no tag, and an
    // empty page gives no loop, without unsigned underflow.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == ".TP") tags.push_back(lines[i + 1]);
    }
    return tags;
}

// Name, summary, version, date and extra sections. The Files body (an indented item, its text, a
// blank line, a paragraph) must come out as a .TP with an italic item, then .PP.
const PageInfo kInfo{"demo-tool",
                     "does a demo",
                     "1.1",
                     "2026-12-13",
                     {{"Files", "  ~/.demo\n    its settings\n\nSecond paragraph."}, {"See also", "kv27-sim(1)"}}};

// A hyphen that starts a word becomes \-, and one inside a word stays. A backslash becomes \e. A
// leading '.' or '\'' gets \& so the line is not read as a request. Empty text stays empty.
TEST(ManPage, EscapesWhatRoffWouldTakeAsCommands) {
    const std::pair<const char*, const char*> cases[] = {
        {"--link PATH", "\\-\\-link PATH"},
        {"kv27-sim on a pseudo-terminal", "kv27-sim on a pseudo-terminal"},  // hyphens inside words stay
        {"25.0,-20.0,12.3,0", "25.0,\\-20.0,12.3,0"},                        // a minus sign is one
        {"(--baud=19200)", "(\\-\\-baud=19200)"},
        {"a\\b", "a\\eb"},
        {".hidden request", "\\&.hidden request"},
        {"'quoted", "\\&'quoted"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(EscapeText(text), expected) << text;
}

TEST(ManPage, LaysOutTheHelpText) {
    const std::string help =
        "Usage: demo-tool [OPTION]...\n"
        "Does a demo.\n"
        "Second line of it.\n"
        "\n"
        "Module:\n"
        "  --address N           station address\n"
        "                        (default 1)\n"
        "  --error-channels LIST channels that report the error mark\n"
        "  --a-very-long-option-name VALUE\n"
        "                        described on the next line\n"
        "  --baud=RATE           speed\n"
        "\n"
        "Other:\n"
        "  --help                show this text\n"
        "\n"
        "An unknown option is an error (exit status 2).\n";
    // "--address N" gives a bold option and an italic argument. In "--baud=RATE" the '=' stays
    // between them. A description on the next line still belongs to its option. Continuation lines
    // join the description, "Module:" becomes .SS, and the closing sentence becomes a .PP
    // paragraph.
    const std::string expected =
        ".TH \"DEMO-TOOL\" 1 \"2026-12-13\" \"demo-tool 1.1\" \"User Commands\"\n"
        ".SH NAME\n"
        "demo-tool \\- does a demo\n"
        ".SH SYNOPSIS\n"
        ".B demo-tool\n"
        "[OPTION]...\n"
        ".SH DESCRIPTION\n"
        "Does a demo.\n"
        "Second line of it.\n"
        ".SH OPTIONS\n"
        ".SS \"Module\"\n"
        ".TP\n"
        "\\fB\\-\\-address\\fR \\fIN\\fR\n"
        "station address\n"
        "(default 1)\n"
        ".TP\n"
        "\\fB\\-\\-error\\-channels\\fR \\fILIST\\fR\n"
        "channels that report the error mark\n"
        ".TP\n"
        "\\fB\\-\\-a\\-very\\-long\\-option\\-name\\fR \\fIVALUE\\fR\n"
        "described on the next line\n"
        ".TP\n"
        "\\fB\\-\\-baud\\fR=\\fIRATE\\fR\n"
        "speed\n"
        ".SS \"Other\"\n"
        ".TP\n"
        "\\fB\\-\\-help\\fR\n"
        "show this text\n"
        ".PP\n"
        "An unknown option is an error (exit status 2).\n"
        ".SH \"FILES\"\n"
        ".TP\n"
        "\\fI~/.demo\\fR\n"
        "its settings\n"
        ".PP\n"
        "Second paragraph.\n"
        ".SH \"SEE ALSO\"\n"
        "kv27-sim(1)\n";
    EXPECT_EQ(ManPage(kInfo, help), expected);
}

// A program of commands: they are a section of their own, never options,
// and so are its exit statuses.
TEST(ManPage, CommandsAndExitStatusesAreSectionsOfTheirOwn) {
    const std::string help =
        "Usage: demo-tool [OPTION]... COMMAND\n"
        "Does a demo.\n"
        "\n"
        "Commands:\n"
        "  read WHAT             read it\n"
        "  ports                 list them\n"
        "\n"
        "Options:\n"
        "  --port PORT           the port\n"
        "\n"
        "Exit status:\n"
        "  0                     done\n";
    const std::string page = ManPage(kInfo, help);
    // "Commands:" and "Exit status:" become quoted upper-case .SH sections, while "Options:"
    // becomes .SH OPTIONS with no .SS. Commands are bold with no \- escapes.
    const std::string expected =
        ".SH DESCRIPTION\n"
        "Does a demo.\n"
        ".SH \"COMMANDS\"\n"
        ".TP\n"
        "\\fBread\\fR \\fIWHAT\\fR\n"
        "read it\n"
        ".TP\n"
        "\\fBports\\fR\n"
        "list them\n"
        ".SH OPTIONS\n"
        ".TP\n"
        "\\fB\\-\\-port\\fR \\fIPORT\\fR\n"
        "the port\n"
        ".SH \"EXIT STATUS\"\n"
        ".TP\n"
        "\\fB0\\fR\n"
        "done\n";
    // Only this part of the page is matched, so find is used instead of equality.
    EXPECT_NE(page.find(expected), std::string::npos) << page;
}

// The real help texts: every option --help lists is an item of the page, and
// no text line of the page can be taken for a roff request.
TEST(ManPage, ProgramsPagesListEveryOptionOfTheirHelp) {
    const std::pair<const char*, std::string> programs[] = {
        {"kv27-sim", kv27::sim::HelpText()},
        {"kv27-console", startup::ConsoleHelpText()},
        {"kv27-ctl", ctl::HelpText()},
    };
    for (const auto& [name, help] : programs) {
        // No extra sections are given, so every .TP comes from the help text.
        const std::string page = ManPage(PageInfo{name, "summary", "1.1", "2026-12-13", {}}, help);
        const auto names = OptionNames(help);
        const auto tags = TaggedLines(page);
        // OptionNames also takes commands and exit statuses, because they are .TP items too.
        // Counts and order must therefore agree one for one.
        ASSERT_EQ(tags.size(), names.size()) << name;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // rfind with position 0 returning 0 is a starts-with test.
            EXPECT_EQ(tags[i].rfind("\\fB" + PageName(names[i]) + "\\fR", 0), 0u) << name << ": " << tags[i];
        }
        for (const auto& line : Lines(page)) {
            // Any line starting with '.' or '\'' is a roff control line. Only these macros may
            // appear, so a help line beginning with either character must have been escaped with
            // \&.
            if (line.empty() || (line[0] != '.' && line[0] != '\'')) continue;
            const std::string macro = line.substr(0, line.find(' '));
            EXPECT_TRUE(macro == ".TH" || macro == ".SH" || macro == ".SS" || macro == ".TP" || macro == ".PP" ||
                        macro == ".B")
                << name << ": " << line;
        }
    }
}

}  // namespace

#pragma once

// Turns a program's --help text into its manual page, so that the page says
// exactly what --help says and a new option shows up in both at once.
//
// The help text keeps the usual layout: a first line "Usage: NAME ARGS", a
// description, then option lists, each under an unindented "Heading:" line.
// An option line is indented by two spaces and starts with '-'; its value
// names are in capitals (--link PATH) and its description follows after two
// or more spaces, or after the value names, and goes on in deeper-indented
// lines. Lists of options go under OPTIONS, each further one a subsection;
// any other list (commands, exit statuses: items that are not options) is a
// section of its own named by its heading. Unindented text after the lists
// becomes paragraphs of their own.

#include <string>
#include <vector>

namespace kv27::manpage {

// A section after the options, as plain text; a blank line starts a new
// paragraph, and a line indented by two spaces names an item (a file) whose
// description follows on deeper-indented lines.
struct Section {
    std::string title;
    std::string text;
};

struct PageInfo {
    std::string name;     // the program, e.g. kv27-sim
    std::string summary;  // one line for NAME: "name - summary"
    std::string version;  // shown in the page's footer
    std::string date;     // shown in the page's footer, e.g. 2026-12-13
    std::vector<Section> sections;
};

// The page in man(7) format, section 1.
std::string ManPage(const PageInfo& info, const std::string& helpText);

// Plain text made safe for one roff text line: backslashes, a leading dot or
// quote, and minus signs (a '-' not inside a word) are escaped.
std::string EscapeText(const std::string& text);

}  // namespace kv27::manpage

#include "ManPage.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kv27::manpage {
namespace {

constexpr char kUsagePrefix[] = "Usage: ";
constexpr char kOptionIndent[] = "  -";
constexpr std::size_t kOptionIndentWidth = 2;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool HasLowerCase(const std::string& word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\\(dq") : std::string(1, c);
    return out + "\"";
}

bool IsOptionLine(const std::string& line) { return line.rfind(kOptionIndent, 0) == 0; }
// An item of a list that is not an option: a command or an exit status,
// indented by two spaces like an option.
bool IsItemLine(const std::string& line) {
    return line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ' && line[2] != '-';
}

bool IsHeading(const std::vector<std::string>& lines, std::size_t i) {
    const std::string& line = lines[i];
    return !line.empty() && line.front() != ' ' && line.back() == ':' && i + 1 < lines.size() &&
           (IsOptionLine(lines[i + 1]) || IsItemLine(lines[i + 1]));
}

// Every hyphen of an option name is a minus sign, so that the name can be
// searched for and copied from the page as typed.
std::string OptionName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '-') {
            out += "\\-";
        } else {
            out += EscapeText(std::string(1, c));
        }
    }
    return out;
}

// "--baud=RATE" or "--link" in bold, value names in italics.
std::string FormatSynopsis(const std::string& synopsis) {
    std::string out;
    std::istringstream in(synopsis);
    std::string word;
    while (in >> word) {
        if (!out.empty()) out += ' ';
        if (word.front() != '-') {
            // A command names itself in bold; its arguments are in italics.
            out += (out.empty() ? "\\fB" : "\\fI") + EscapeText(word) + "\\fR";
            continue;
        }
        const auto eq = word.find('=');
        out += "\\fB" + OptionName(word.substr(0, eq)) + "\\fR";
        if (eq != std::string::npos) out += "=\\fI" + EscapeText(word.substr(eq + 1)) + "\\fR";
    }
    return out;
}

// Splits an option line (indent removed) into the option with its value names and the description.
std::pair<std::string, std::string> SplitOption(const std::string& line) {
    std::size_t pos = 0;
    bool first = true;
    while (pos < line.size()) {
        const auto start = line.find_first_not_of(' ', pos);
        if (start == std::string::npos) break;
        const auto end = std::min(line.find(' ', start), line.size());
        const std::string word = line.substr(start, end - start);
        const bool wideGap = start - pos >= 2;
        if (!first && (wideGap || (word.front() != '-' && HasLowerCase(word)))) {
            return {Trim(line.substr(0, start)), line.substr(start)};
        }
        first = false;
        pos = end;
    }
    return {Trim(line), {}};
}

class Writer {
public:
    void Macro(const std::string& line) { out_ << line << '\n'; }
    // Text lines; a blank line between them starts a new paragraph.
    void Text(const std::string& line) {
        if (Trim(line).empty()) {
            paragraphPending_ = true;
            return;
        }
        if (paragraphPending_) out_ << ".PP\n";
        paragraphPending_ = false;
        out_ << EscapeText(Trim(line)) << '\n';
    }
    void EndBlock() { paragraphPending_ = false; }
    std::string Result() const { return out_.str(); }

private:
    std::ostringstream out_;
    bool paragraphPending_ = false;
};

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

std::string EscapeText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && (i == 0 || !IsWordChar(text[i - 1]))) {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

std::string ManPage(const PageInfo& info, const std::string& helpText) {
    Writer w;
    w.Macro(".TH " + Quoted(Upper(info.name)) + " 1 " + Quoted(info.date) + " " +
            Quoted(info.name + " " + info.version) + " \"User Commands\"");
    w.Macro(".SH NAME");
    w.Macro(EscapeText(info.name) + " \\- " + EscapeText(info.summary));

    const auto lines = Lines(helpText);
    std::size_t i = 0;
    w.Macro(".SH SYNOPSIS");
    if (!lines.empty() && lines[0].rfind(kUsagePrefix, 0) == 0) {
        const std::string usage = lines[0].substr(sizeof kUsagePrefix - 1);
        const auto space = usage.find(' ');
        w.Macro(".B " + EscapeText(usage.substr(0, space)));
        if (space != std::string::npos) w.Text(usage.substr(space + 1));
        ++i;
    } else {
        w.Macro(".B " + EscapeText(info.name));
    }

    w.Macro(".SH DESCRIPTION");
    w.EndBlock();
    bool inLists = false;    // a list has begun: what is indented is an item
    bool inOptions = false;  // under OPTIONS
    int optionListsSeen = 0;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool heading = IsHeading(lines, i);
        // The option lists share OPTIONS; any other list (the commands, the
        // exit statuses) is a section of its own, as man pages name them.
        const bool optionList = heading ? IsOptionLine(lines[i + 1]) : IsOptionLine(line) && !inLists;
        if (optionList && !inOptions) {
            w.Macro(".SH OPTIONS");
            inOptions = true;
        }
        inLists |= heading || IsOptionLine(line);
        if (heading && optionList) {
            const std::string title = line.substr(0, line.size() - 1);
            // An "Options:" list that comes first needs no subheading under OPTIONS.
            if (Upper(title) != "OPTIONS" || optionListsSeen > 0) w.Macro(".SS " + Quoted(title));
            ++optionListsSeen;
            w.EndBlock();
        } else if (heading) {
            w.Macro(".SH " + Quoted(Upper(line.substr(0, line.size() - 1))));
            inOptions = false;
            w.EndBlock();
        } else if (IsOptionLine(line) || (inLists && IsItemLine(line))) {
            const auto [synopsis, description] = SplitOption(line.substr(kOptionIndentWidth));
            w.EndBlock();
            w.Macro(".TP");
            w.Macro(FormatSynopsis(synopsis));
            if (!description.empty()) w.Text(description);
            // Its description goes on in the deeper-indented lines below it.
            while (i + 1 < lines.size() && lines[i + 1].rfind("   ", 0) == 0) w.Text(lines[++i]);
            w.EndBlock();
        } else {
            w.Text(line);
        }
    }

    for (const auto& section : info.sections) {
        w.Macro(".SH " + Quoted(Upper(section.title)));
        w.EndBlock();
        for (const auto& line : Lines(section.text)) {
            // A line indented by two spaces names an item (a file), its text follows deeper indented.
            if (line.rfind("  ", 0) == 0 && line.rfind("   ", 0) != 0) {
                w.EndBlock();
                w.Macro(".TP");
                w.Macro("\\fI" + EscapeText(Trim(line)) + "\\fR");
            } else {
                w.Text(line);
            }
        }
    }
    return w.Result();
}

}  // namespace kv27::manpage

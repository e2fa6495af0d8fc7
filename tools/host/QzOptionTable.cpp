/*
 * Keeps a tool's command line as rows and serves them in three ways: reading argv, printing --help
 * and writing the roff manual page. The add functions fill the table, and a row joins the group
 * begun last, so a heading has to be begun before its options. The parse looks up each option word
 * among the rows and passes its values to that row's callback, while the two writers walk the
 * groups by index and pick out the rows that carry it. The helpers ahead of the class code split
 * text into lines and escape it for roff.
 */
#include "QzOptionTable.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace
{

// --help: an option's text begins in this column, after its names and
// values when they leave room for two spaces, else on the next line.
constexpr std::size_t cTextColumn = 27;
constexpr std::size_t cEntryIndent = 2;

// A final newline ends the last line and does not begin an empty one: "a\n" gives one line,
// "a\n\n" gives "a" and an empty line. Empty text still gives one empty line, so the result is
// never empty.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type from = 0;
    for (;;)
    {
        const std::string::size_type end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

// The separator is exactly a comma and a space; "-o,--output" would stay one name that no word of
// a command line is likely to match.
std::vector<std::string> splitNames(const std::string& names)
{
    std::vector<std::string> result;
    std::string::size_type from = 0;
    for (;;)
    {
        const std::string::size_type comma = names.find(", ", from);
        result.push_back(names.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 2;
    }
    return result;
}

std::string joinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// A line shorter than two characters compares unequal, so an empty line is no table line.
bool isTableLine(const std::string& line)
{
    return line.compare(0, 2, "  ") == 0;
}

// Text for roff: backslashes and hyphens escaped, a line that would begin
// with a control character made plain.
std::string roff(const std::string& text)
{
    std::string result;
    for (char c : text)
    {
        if (c == '\\')
            result += "\\e";
        else if (c == '-')
            result += "\\-";
        else
            result += c;
    }
    return result;
}

// The zero-width \& keeps roff from taking a leading dot or apostrophe as a request: ".5 s" is
// written as "\&.5 s". This matters only at the start of an output line; text placed inside a line
// needs roff() alone.
std::string roffLine(const std::string& line)
{
    const std::string text = roff(line);
    return !text.empty() && (text[0] == '.' || text[0] == '\'') ? "\\&" + text : text;
}

// The closing \fR goes back to roman, not to the font before, so bold and italic must not be
// nested.
std::string bold(const std::string& text)
{
    return "\\fB" + roff(text) + "\\fR";
}

std::string italic(const std::string& text)
{
    return "\\fI" + roff(text) + "\\fR";
}

// A word of a usage form: options bold, what the user fills in italic,
// brackets, bars and ellipses plain.
std::string roffUsageWord(const std::string& word)
{
    // Only the ends of the word are trimmed, so the dot inside "OUTPUT.mid" stays in the core.
    // "[--mode=NAME]" is cut into "[", "--mode=NAME" and "]", and the core becomes bold "--mode",
    // a plain "=" and italic "NAME".
    const std::string plain = "[]()|.";
    std::string::size_type begin = 0;
    while (begin < word.size() && plain.find(word[begin]) != std::string::npos)
        ++begin;
    std::string::size_type end = word.size();
    while (end > begin && plain.find(word[end - 1]) != std::string::npos)
        --end;
    // Nothing but punctuation, such as "|" or "...". Returning here also guarantees that core has
    // a first character below.
    if (begin == end)
        return roff(word);
    const std::string core = word.substr(begin, end - begin);
    const std::string::size_type equals = core.find('=');
    std::string styled;
    if (core[0] == '-' && equals != std::string::npos)
        styled = bold(core.substr(0, equals)) + "=" + italic(core.substr(equals + 1));
    else
        styled = core[0] == '-' ? bold(core) : italic(core);
    return roff(word.substr(0, begin)) + styled + roff(word.substr(end));
}

// Paragraph lines in roff; the lines of a table as they stand.
void writeRoffText(std::ostringstream& page, const std::string& text)
{
    // True between .nf and .fi, while lines are kept unfilled; the requests are written only where
    // this state changes.
    bool inTable = false;
    for (const std::string& line : splitLines(text))
    {
        if (line.empty())
        {
            if (inTable)
                page << ".fi\n";
            inTable = false;
            page << ".PP\n";
            continue;
        }
        if (isTableLine(line) != inTable)
            page << (inTable ? ".fi\n" : ".nf\n");
        inTable = isTableLine(line);
        // The two leading spaces only mark a table line; any further indentation is kept.
        page << roffLine(inTable ? line.substr(2) : line) << "\n";
    }
    // A table that ends with the text must still be closed, or whatever the page prints next would
    // stay unfilled.
    if (inTable)
        page << ".fi\n";
}

std::string upper(std::string text)
{
    // The lambda takes an unsigned char because toupper is undefined for the negative values a
    // plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

QzOptionTable::QzOptionTable(std::string program, std::string summary)
    : program(std::move(program)), summary(std::move(summary))
{
}

void QzOptionTable::addUsage(const std::string& form)
{
    usages.push_back(form);
}

// The text must not be empty, since helpText looks at its last character; the same holds for the
// text of addNotes.
void QzOptionTable::addDescription(const std::string& text)
{
    description.push_back(text);
}

void QzOptionTable::beginGroup(const std::string& heading)
{
    headings.push_back(heading);
}

QzOptionTable::Option& QzOptionTable::add(const std::string& names, const std::string& values,
                                          int valueCount, const std::string& text)
{
    // Options added before any beginGroup go into a group with an empty heading, which both
    // writers print without a title. It also keeps headings.size() - 1 from wrapping around.
    if (headings.empty())
        headings.emplace_back();
    options.emplace_back();
    Option& option = options.back();
    option.names = splitNames(names);
    option.values = values;
    option.valueCount = valueCount;
    option.text = text;
    option.group = headings.size() - 1;
    return option;
}

QzOptionTable::Option& QzOptionTable::addOption(const std::string& names, const std::string& values,
                                                int valueCount, const std::string& text,
                                                Apply apply)
{
    Option& option = add(names, values, valueCount, text);
    option.apply = std::move(apply);
    return option;
}

QzOptionTable::Option& QzOptionTable::addOption(const std::string& names, const std::string& values,
                                                const std::string& text, Apply apply)
{
    return addOption(names, values, 1, text, std::move(apply));
}

// Wraps set in the signature that parse calls. It ignores the values and returns true, so a switch
// cannot fail.
QzOptionTable::Option& QzOptionTable::addSwitch(const std::string& names, const std::string& text,
                                                std::function<void()> set)
{
    Option& option = add(names, "", 0, text);
    option.apply = [set = std::move(set)](const std::vector<std::string>&, std::string&)
    {
        set();
        return true;
    };
    return option;
}

// The row gets no apply callback; find passes over operand rows, so parse never reaches it.
void QzOptionTable::addOperand(const std::string& name, const std::string& text)
{
    Option& option = add(name, "", 0, text);
    option.operand = true;
}

void QzOptionTable::addNotes(const std::string& heading, const std::string& text)
{
    notes.push_back({heading, text});
}

void QzOptionTable::addExample(const std::string& line)
{
    examples.push_back(line);
}

// The pointers lead into the table itself and must not outlive it.
std::vector<const QzOptionTable::Option*> QzOptionTable::getOptions() const
{
    std::vector<const Option*> rows;
    for (const Option& option : options)
        rows.push_back(&option);
    return rows;
}

// The name must match in full, as abbreviations are not tried. When two rows share a name, the
// earlier one wins.
const QzOptionTable::Option* QzOptionTable::find(const std::string& name) const
{
    for (const Option& option : options)
        if (!option.operand &&
            std::find(option.names.begin(), option.names.end(), name) != option.names.end())
            return &option;
    return nullptr;
}

// Callbacks run as the words are read, from left to right, so operands and options may be mixed,
// and what earlier words have set stays set when a later one fails.
bool QzOptionTable::parse(int argc, const char* const* argv, const Operand& operand,
                          std::string& error) const
{
    bool onlyOperands = false;
    for (int i = 1; i < argc; ++i)
    {
        // A null entry is read as an empty word and so goes to the operand callback.
        std::string word = argv[i] != nullptr ? argv[i] : "";
        if (onlyOperands || word.empty() || word[0] != '-' || word == "-")
        {
            if (!operand(word, error))
                return false;
            continue;
        }
        if (word == "--")
        {
            onlyOperands = true;
            continue;
        }
        std::vector<std::string> values;
        const std::string::size_type equals = word.find('=');
        // Only words with two dashes are split, at the first '=': "--out=a=b" gives the name
        // "--out" and the value "a=b". "-o=x" is looked up whole. Cutting word down to the name
        // serves both the lookup and the messages.
        const bool inlineValue = word.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (inlineValue)
        {
            values.push_back(word.substr(equals + 1));
            word.resize(equals);
        }
        const Option* option = find(word);
        if (option == nullptr)
        {
            error = "unknown option '" + word + "' (see --help)";
            return false;
        }
        if (option->valueCount == 0 && inlineValue)
        {
            error = "option " + word + " takes no value";
            return false;
        }
        // The next words are taken whatever they look like, so "-5" can be a value, and so can
        // another option's name. An inline value counts as the first: with a valueCount of 2,
        // "--size=3 4" gives "3" and "4".
        while (static_cast<int>(values.size()) < option->valueCount && i + 1 < argc &&
               argv[i + 1] != nullptr)
            values.push_back(argv[++i]);
        // An empty value counts as missing, so "--out=" is refused. A switch has no values and
        // passes.
        const bool complete = static_cast<int>(values.size()) == option->valueCount &&
                              std::none_of(values.begin(), values.end(),
                                           [](const std::string& v) { return v.empty(); });
        if (!complete)
        {
            error = option->missing.empty() ? "option " + word + " needs a value" : option->missing;
            return false;
        }
        // Tested before apply, so a refused option has no effect. A row marked last needs its
        // missing text set, as there is no default wording here.
        if (option->last && i + 1 < argc)
        {
            error = option->missing;
            return false;
        }
        if (!option->apply(values, error))
            return false;
        // The remaining words are neither checked nor handed to the operand callback.
        if (option->ends)
            return true;
    }
    return true;
}

std::string QzOptionTable::helpText() const
{
    std::string text;
    // Seven is the length of "Usage: "; with the program's name and a space after it, a broken
    // form goes on under its own first word.
    const std::string continuation(7 + program.size() + 1, ' ');
    for (std::size_t u = 0; u < usages.size(); ++u)
    {
        text += (u == 0 ? "Usage: " : "       ") + program + " ";
        for (char c : usages[u])
            text += c == '\n' ? "\n" + continuation : std::string(1, c);
        text += "\n";
    }
    for (const std::string& paragraph : description)
        text += "\n" + paragraph + (paragraph.back() == '\n' ? "" : "\n");
    for (std::size_t g = 0; g < headings.size(); ++g)
    {
        text += "\n";
        if (!headings[g].empty())
            text += headings[g] + ":\n";
        for (const Option& option : options)
        {
            if (option.group != g)
                continue;
            std::string label = joinNames(option.names);
            if (!option.values.empty())
                label += " " + option.values;
            text += std::string(cEntryIndent, ' ') + label;
            // "-o, --output FILE.mid" is 21 characters, so used is 23 and four spaces lead to
            // column 27. Up to 25 the text fits beside the label; from 26 on it starts on the next
            // line.
            const std::size_t used = cEntryIndent + label.size();
            bool first = true;
            for (const std::string& line : splitLines(option.text))
            {
                if (first && used + 2 <= cTextColumn)
                    text += std::string(cTextColumn - used, ' ');
                else
                    text += (first ? "\n" : "") + std::string(cTextColumn, ' ');
                text += line + "\n";
                first = false;
            }
        }
    }
    // The heading of the notes is left out here; only the manual page prints it.
    for (const Notes& part : notes)
        text += "\n" + part.text + (part.text.back() == '\n' ? "" : "\n");
    if (!examples.empty())
    {
        text += "\nExamples:\n";
        const std::string indent(cEntryIndent + program.size() + 1, ' ');
        for (const std::string& example : examples)
        {
            text += std::string(cEntryIndent, ' ') + program + " ";
            // A break is shown as a trailing backslash, so the example can be pasted into a shell
            // as it stands.
            for (char c : example)
                text += c == '\n' ? " \\\n" + indent : std::string(1, c);
            text += "\n";
        }
    }
    return text;
}

std::string QzOptionTable::manPage(const std::string& version,
                                   const std::string& furtherSections) const
{
    std::ostringstream page;
    page << ".TH " << upper(program) << " 1 \"\" \"" << program << " " << version
         << "\" \"User Commands\"\n"
         << ".nh\n.ad l\n"
         << ".SH NAME\n"
         << roff(program) << " \\- " << roff(summary) << "\n"
         << ".SH SYNOPSIS\n";
    // Each form a synopsis block of its own: a long one goes on indented
    // under the program's name.
    for (const std::string& usage : usages)
    {
        page << ".SY " << roff(program) << "\n";
        // Splitting at white space turns a '\n' in the form into an ordinary word gap; line breaks
        // are left to the formatter.
        std::istringstream words(usage);
        std::string word;
        bool first = true;
        while (words >> word)
        {
            page << (first ? "" : " ") << roffUsageWord(word);
            first = false;
        }
        page << "\n.YS\n";
    }
    page << ".SH DESCRIPTION\n";
    for (std::size_t d = 0; d < description.size(); ++d)
    {
        // The section heading already begins a paragraph, so only later ones need .PP.
        if (d > 0)
            page << ".PP\n";
        writeRoffText(page, description[d]);
    }
    page << ".SH OPTIONS\n";
    for (std::size_t g = 0; g < headings.size(); ++g)
    {
        if (!headings[g].empty())
            page << ".SS \"" << roff(headings[g]) << "\"\n";
        for (const Option& option : options)
        {
            if (option.group != g)
                continue;
            // .TP takes the one line after it as the label and what follows as the indented text,
            // so names and values must share a line.
            page << ".TP\n";
            for (std::size_t n = 0; n < option.names.size(); ++n)
                page << (n > 0 ? ", " : "")
                     << (option.operand ? italic(option.names[n]) : bold(option.names[n]));
            if (!option.values.empty())
                page << " " << italic(option.values);
            page << "\n";
            writeRoffText(page, option.text);
        }
    }
    for (const Notes& part : notes)
    {
        page << ".SH \"" << roff(upper(part.heading)) << "\"\n";
        writeRoffText(page, part.text);
    }
    if (!examples.empty())
    {
        page << ".SH EXAMPLES\n";
        for (const std::string& example : examples)
        {
            // The breaks go in before the text is split and escaped, so that roffLine also escapes
            // the backslash that continues the line.
            std::string full = program + " ";
            for (char c : example)
                full += c == '\n' ? std::string(" \\\n    ") : std::string(1, c);
            page << ".PP\n.nf\n";
            for (const std::string& line : splitLines(full))
                page << roffLine(line) << "\n";
            page << ".fi\n";
        }
    }
    // These lines are roff already and are written unescaped. Empty ones are dropped, so an empty
    // furtherSections adds nothing.
    for (const std::string& line : splitLines(furtherSections))
    {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            page << ".SH " << upper(line.substr(1, line.size() - 2)) << "\n";
        else if (!line.empty())
            page << line << "\n";
    }
    return page.str();
}

// A tool's command line, written once: its usage forms, what it does, its
// options (names, values and the text that explains them) in groups, notes
// and examples. The tool's parse, its --help and its manual page all come
// from the one table, so that an option is described in one place.
//
// The parse: a word that does not begin with '-' (or is "-", or follows
// "--") is an operand; "--name=value" gives a long option its first value
// inline. Every bad command line gets one line: "unknown option '-x' (see
// --help)", "option --x needs a value", "option --x takes no value", or the
// option's own reason for a value it cannot read.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QzOptionTable
{
public:
    // What an option does with its values; false with a one-line reason.
    using Apply = std::function<bool(const std::vector<std::string>& values, std::string& error)>;
    // An option whose one value is kept as it is written, in target.
    static Apply storeText(std::string& target)
    {
        return [&target](const std::vector<std::string>& values, std::string&)
        {
            target = values[0];
            return true;
        };
    }
    // What the tool does with an operand; false with a one-line reason.
    using Operand = std::function<bool(const std::string& word, std::string& error)>;

    struct Option
    {
        std::vector<std::string> names; // "-o", "--output"
        std::string values;             // "FILE.mid"; empty for a switch
        int valueCount = 0;
        // Lines of its explanation; a line that begins with two spaces is
        // part of a table kept as it stands.
        std::string text;
        Apply apply;
        // The reason given when its values are missing (empty: "option
        // NAME needs a value").
        std::string missing;
        // The parse ends after it, as --help ends it in some tools: what
        // follows is not read.
        bool ends = false;
        // It must be the last word of the command line: what follows it is
        // refused with the reason in missing.
        bool last = false;
        bool operand = false; // an operand shown among the options (INPUT)
        std::size_t group = 0;
    };

    // program: the name the tool is called by; summary: the one line the
    // manual page's NAME gives.
    QzOptionTable(std::string program, std::string summary);

    // A usage form after the program's name ("INPUT -o OUTPUT.mid
    // [options]"); a '\n' breaks it in --help.
    void addUsage(const std::string& form);
    // Paragraphs between the usage and the options, lines as --help shows
    // them, paragraphs apart by an empty line.
    void addDescription(const std::string& text);
    // Starts a group of options under a heading ("Input and output").
    void beginGroup(const std::string& heading);
    // An option with values, "-o, --output" with "FILE.mid"; valueCount
    // words follow it. Returns the row for further settings.
    Option& addOption(const std::string& names, const std::string& values, int valueCount,
                      const std::string& text, Apply apply);
    Option& addOption(const std::string& names, const std::string& values, const std::string& text,
                      Apply apply);
    Option& addSwitch(const std::string& names, const std::string& text, std::function<void()> set);
    // An operand's entry in the list ("INPUT"): shown, not parsed as an
    // option.
    void addOperand(const std::string& name, const std::string& text);
    // Paragraphs after the options; heading is the manual page's section.
    void addNotes(const std::string& heading, const std::string& text);
    // An example command line after the program's name; a '\n' continues it
    // on the next line, as a shell line ending in a backslash.
    void addExample(const std::string& line);

    // Reads argv[1..argc-1]. False with a one-line reason in error.
    bool parse(int argc, const char* const* argv, const Operand& operand, std::string& error) const;

    // The text of --help.
    std::string helpText() const;
    // The manual page (section 1) in roff, with further sections after the
    // examples: "[FILES]" on a line of its own starts a section, its text
    // in roff below.
    std::string manPage(const std::string& version, const std::string& furtherSections) const;

    const std::string& getProgram() const { return program; }
    // Every option row, in the order of the table.
    std::vector<const Option*> getOptions() const;

private:
    struct Notes
    {
        std::string heading;
        std::string text;
    };

    const Option* find(const std::string& name) const;
    Option& add(const std::string& names, const std::string& values, int valueCount,
                const std::string& text);

    std::string program;
    std::string summary;
    std::vector<std::string> usages;
    std::vector<std::string> description;
    std::vector<std::string> headings; // of the groups, in order
    // Every row, a group's rows together; a deque keeps a row where it is
    // while more are added, so that the row addOption returns stays valid.
    std::deque<Option> options;
    std::vector<Notes> notes;
    std::vector<std::string> examples;
};

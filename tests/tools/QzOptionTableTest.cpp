// The tools' option table: how a command line is read, and the --help and
// manual page written from one table.
#include "QzOptionTable.h"
#include "QzOptionValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// What a small tool's table gathers.
struct Gathered
{
    std::string output;
    // The two words of each --pair, joined with '+', in the order given.
    std::vector<std::string> pairs;
    long count = 0;
    bool quiet = false;
    bool help = false;
    bool last = false;
    std::vector<std::string> operands;
};

// The handlers keep a reference to gathered, so it must outlive the returned table. The order of
// the calls matters: help and manual page list the rows in this order, and both tests compare the
// text.
QzOptionTable makeTable(Gathered& gathered)
{
    using Values = std::vector<std::string>;
    QzOptionTable table("qz-tool", "do a small thing");
    table.addUsage("INPUT -o OUTPUT [options]");
    // A line break inside a usage form becomes an indented line in the help, and a space in the
    // manual page.
    table.addUsage("--pair A B ...\n[--count N]");
    table.addDescription("Does a small thing.");
    table.beginGroup("Input");
    // Only describes the operand. The words themselves go to the function that is passed to parse.
    table.addOperand("INPUT", "what to read");
    table.addOption("-o, --output", "OUTPUT", "where to write\nit, on two lines",
                    [&gathered](const Values& values, std::string&)
                    {
                        // Overwrites, so the last of several outputs wins: '-o a --output b'
                        // leaves b.
                        gathered.output = values[0];
                        return true;
                    });
    // The 2 is the number of values, so the handler can read values[0] and values[1]. The text set
    // in missing replaces the usual "needs a value" when fewer are given.
    table
        .addOption("--pair", "A B", 2, "two words",
                   [&gathered](const Values& values, std::string&)
                   {
                       gathered.pairs.push_back(values[0] + "+" + values[1]);
                       return true;
                   })
        .missing = "--pair needs two words";
    table.beginGroup("Other");
    // Covers text with indented lines: the help keeps their indent, while the manual page puts
    // them between .nf and .fi so that they are not run together.
    table.addOption(
        "--count", "N", "a table:\n  one    1\n  two    2\nthen more",
        [&gathered](const Values& values, std::string& error)
        { return QzOptionValue::readWhole("--count", values[0], 1, 9, gathered.count, error); });
    table.addSwitch("-q, --quiet", "say less", [&gathered] { gathered.quiet = true; });
    // With its indent the name takes 29 columns, past column 27 where texts start, so its text has
    // to go on the next line.
    table.addSwitch("--a-switch-with-a-long-name", "its text goes below", [] {});
    // A line that begins with a dot is a command to the manual page formatter, so the page must
    // put \& before it.
    QzOptionTable::Option& last = table.addSwitch("--last", ".a text that begins with a dot",
                                                  [&gathered] { gathered.last = true; });
    // Any word after this option is an error, and missing is the text reported for it.
    last.last = true;
    last.missing = "--last comes last";
    // With ends set, parse stops here with success and leaves the rest of the line unread, so
    // '--help --frob' is no error.
    table.addSwitch("-h, --help", "show this text", [&gathered] { gathered.help = true; }).ends =
        true;
    // The title appears only in the manual page, as a section heading; the help prints just the
    // text.
    table.addNotes("Exit status", "0 on success.");
    table.addExample("in -o out");
    // The line break becomes a backslash and an indented line, so the example can still be pasted
    // into a shell.
    table.addExample("--pair a b\n--count 3");
    return table;
}

struct ParseCase
{
    const char* name;
    // The words after the program's name, which the test puts in front.
    std::vector<const char*> words;
    bool ok;
    const char* error; // the reason, or what was gathered
};

// Holds no state; each case builds its own table and its own Gathered.
class QzOptionTableParse : public testing::TestWithParam<ParseCase>
{
};

// Writes the result as one line that a case can compare. Output and count always appear, even when
// empty or 0, while the flags appear only when set, in this fixed order and not in that of the
// command line.
std::string describe(const Gathered& gathered)
{
    std::string text = "output=" + gathered.output + " count=" + std::to_string(gathered.count);
    for (const std::string& pair : gathered.pairs)
        text += " pair=" + pair;
    for (const std::string& operand : gathered.operands)
        text += " operand=" + operand;
    if (gathered.quiet)
        text += " quiet";
    if (gathered.help)
        text += " help";
    if (gathered.last)
        text += " last";
    return text;
}

TEST_P(QzOptionTableParse, ReadsTheCommandLineOrGivesOneLine)
{
    const ParseCase& c = GetParam();
    // Declared before the table, whose handlers refer to it, so it is destroyed after the table.
    Gathered gathered;
    const QzOptionTable table = makeTable(gathered);
    std::vector<const char*> argv = {"qz-tool"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    // Takes each word that is not an option. Returning false must make parse fail with exactly
    // this error, which the word 'bad' tests.
    const auto operand = [&gathered](const std::string& word, std::string& error)
    {
        if (word == "bad")
        {
            error = "operand refused";
            return false;
        }
        gathered.operands.push_back(word);
        return true;
    };
    std::string error;
    const bool ok = table.parse(static_cast<int>(argv.size()), argv.data(), operand, error);
    EXPECT_EQ(ok, c.ok) << error;
    // A case that fails compares only the error, so what was gathered before the failure is not
    // checked.
    EXPECT_EQ(ok ? describe(gathered) : error, c.error);
}

// The cases fix the finer rules. An inline value starts at the first '=', so '--output=x=y' gives
// 'x=y', and only long names take one. An option that needs a value takes the next word even if it
// looks like an option: '-o -q' writes to '-q'. For two values the inline one comes first, so
// '--pair=c d' gives c and d. An empty value counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, QzOptionTableParse,
    testing::Values(
        ParseCase{"ShortAndLongNames",
                  {"in", "-o", "a", "--output", "b"},
                  true,
                  "output=b count=0 operand=in"},
        ParseCase{"InlineValue", {"--output=x=y", "--count=3"}, true, "output=x=y count=3"},
        ParseCase{
            "ShortNameTakesNoInlineValue", {"-o=x"}, false, "unknown option '-o=x' (see --help)"},
        ParseCase{"UnknownOption", {"in", "--frob"}, false, "unknown option '--frob' (see --help)"},
        ParseCase{
            "UnknownInlineOption", {"--frob=1"}, false, "unknown option '--frob' (see --help)"},
        ParseCase{"MissingValue", {"-o"}, false, "option -o needs a value"},
        ParseCase{"EmptyValue", {"-o", ""}, false, "option -o needs a value"},
        ParseCase{"EmptyInlineValue", {"--output="}, false, "option --output needs a value"},
        ParseCase{"ValueThatLooksLikeAnOption", {"-o", "-q"}, true, "output=-q count=0"},
        ParseCase{"SwitchTakesNoValue", {"--quiet=yes"}, false, "option --quiet takes no value"},
        ParseCase{"TwoValues",
                  {"--pair", "a", "b", "--pair=c", "d"},
                  true,
                  "output= count=0 pair=a+b pair=c+d"},
        ParseCase{"TwoValuesMissing", {"--pair", "a"}, false, "--pair needs two words"},
        ParseCase{"ValueRefused",
                  {"--count", "10"},
                  false,
                  "--count needs a whole number from 1 to 9, got '10'"},
        ParseCase{"DashIsAnOperand", {"-", "in"}, true, "output= count=0 operand=- operand=in"},
        ParseCase{"OperandsAfterDoubleDash",
                  {"--", "-o", "--quiet"},
                  true,
                  "output= count=0 operand=-o operand=--quiet"},
        ParseCase{"OperandRefused", {"in", "bad"}, false, "operand refused"},
        ParseCase{"EndingOptionLeavesTheRestUnread",
                  {"-q", "--help", "--frob", "-o"},
                  true,
                  "output= count=0 quiet help"},
        ParseCase{"LastOption", {"-q", "--last"}, true, "output= count=0 quiet last"},
        ParseCase{"LastOptionFollowed", {"--last", "in"}, false, "--last comes last"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(QzOptionTable, HelpShowsUsageGroupsNotesAndExamples)
{
    Gathered gathered;
    // Compared whole, so every space counts. Texts start at column 27, further usage lines at
    // column 15, below the first word after the tool's name, and further example lines at column
    // 10.
    EXPECT_EQ(makeTable(gathered).helpText(),
              "Usage: qz-tool INPUT -o OUTPUT [options]\n"
              "       qz-tool --pair A B ...\n"
              "               [--count N]\n"
              "\n"
              "Does a small thing.\n"
              "\n"
              "Input:\n"
              "  INPUT                    what to read\n"
              "  -o, --output OUTPUT      where to write\n"
              "                           it, on two lines\n"
              "  --pair A B               two words\n"
              "\n"
              "Other:\n"
              "  --count N                a table:\n"
              "                             one    1\n"
              "                             two    2\n"
              "                           then more\n"
              "  -q, --quiet              say less\n"
              "  --a-switch-with-a-long-name\n"
              "                           its text goes below\n"
              "  --last                   .a text that begins with a dot\n"
              "  -h, --help               show this text\n"
              "\n"
              "0 on success.\n"
              "\n"
              "Examples:\n"
              "  qz-tool in -o out\n"
              "  qz-tool --pair a b \\\n"
              "          --count 3\n");
}

TEST(QzOptionTable, ManPageHasEachUsageFormEachOptionOnceAndItsExamples)
{
    Gathered gathered;
    // The second argument adds sections of its own: the title in brackets becomes a .SH heading,
    // the lines below it the section's text.
    const std::string page = makeTable(gathered).manPage("1.2", "[FILES]\nnone\n");
    // Listed in the order they must have on the page. Every hyphen of a name is written as \-,
    // names are bold (\fB) and values italic (\fI).
    const char* const parts[] = {
        ".TH QZ-TOOL 1 \"\" \"qz-tool 1.2\" \"User Commands\"\n",
        ".SH NAME\nqz\\-tool \\- do a small thing\n",
        ".SY qz\\-tool\n\\fIINPUT\\fR \\fB\\-o\\fR \\fIOUTPUT\\fR [\\fIoptions\\fR]\n.YS\n",
        ".SY qz\\-tool\n\\fB\\-\\-pair\\fR \\fIA\\fR \\fIB\\fR ... [\\fB\\-\\-count\\fR "
        "\\fIN\\fR]\n.YS\n",
        ".SH DESCRIPTION\nDoes a small thing.\n",
        ".SH OPTIONS\n.SS \"Input\"\n.TP\n\\fIINPUT\\fR\nwhat to read\n",
        ".TP\n\\fB\\-o\\fR, \\fB\\-\\-output\\fR \\fIOUTPUT\\fR\nwhere to write\nit, on two "
        "lines\n",
        ".TP\n\\fB\\-\\-count\\fR \\fIN\\fR\na table:\n.nf\none    1\ntwo    2\n.fi\nthen more\n",
        ".TP\n\\fB\\-\\-last\\fR\n\\&.a text that begins with a dot\n",
        ".SH \"EXIT STATUS\"\n0 on success.\n",
        ".SH EXAMPLES\n.PP\n.nf\nqz\\-tool in \\-o out\n.fi\n.PP\n.nf\nqz\\-tool \\-\\-pair a b "
        "\\e\n    \\-\\-count 3\n.fi\n",
        ".SH FILES\nnone\n",
    };
    std::string::size_type at = 0;
    for (const char* part : parts)
    {
        // The search starts after the beginning of the part found before, so a part that is
        // present but too early counts as missing.
        const std::string::size_type found = page.find(part, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order:\n"
                                            << part << "\nin\n"
                                            << page;
        // After a miss the position stays where it was, so the remaining parts are still checked
        // and reported.
        if (found != std::string::npos)
            at = found + 1;
    }
    std::size_t entries = 0;
    for (std::string::size_type p = page.find(".TP\n"); p != std::string::npos;
         p = page.find(".TP\n", p + 1))
        ++entries;
    // The INPUT operand is a row too: this table has 8 rows, so the page needs 8 .TP entries.
    EXPECT_EQ(entries, makeTable(gathered).getOptions().size()) << "one entry per row";
}

struct QuantityCase
{
    const char* text;
    // True refuses a bare number: '2' is read as 2 seconds without it, and gives WithoutUnit with
    // it.
    bool required;
    QzOptionValue::Quantity result;
    // In seconds; 0 in the rows where nothing is read.
    double value;
};

TEST(QzOptionValue, ReadsQuantitiesWithTheirUnits)
{
    // Besides plain values, the rows cover a unit without a number, a space before the unit, a
    // unit of another kind (dB for a time) and 'inf', which counts as no number.
    const QuantityCase cases[] = {
        {"8ms", false, QzOptionValue::Quantity::Read, 0.008},
        {"-8ms", false, QzOptionValue::Quantity::Read, -0.008},
        {"0.5s", false, QzOptionValue::Quantity::Read, 0.5},
        {"2", false, QzOptionValue::Quantity::Read, 2.0},
        {"2", true, QzOptionValue::Quantity::WithoutUnit, 0.0},
        {"2ms", true, QzOptionValue::Quantity::Read, 0.002},
        {"ms", false, QzOptionValue::Quantity::NotANumber, 0.0},
        {"s", true, QzOptionValue::Quantity::NotANumber, 0.0},
        {"2 ms", false, QzOptionValue::Quantity::NotANumber, 0.0},
        {"2kg", true, QzOptionValue::Quantity::NotANumber, 0.0},
        {"2dB", false, QzOptionValue::Quantity::NotANumber, 0.0},
        {"inf", false, QzOptionValue::Quantity::NotANumber, 0.0},
        {"", false, QzOptionValue::Quantity::NotANumber, 0.0},
    };
    for (const QuantityCase& c : cases)
    {
        // A new copy for each row, so one row's required flag does not carry over to the next.
        QzOptionValue::Units units = QzOptionValue::seconds();
        units.required = c.required;
        // Set to 0 for each row, so a refused text that still changed the value would show.
        double value = 0.0;
        EXPECT_EQ(QzOptionValue::readQuantity(c.text, units, value), c.result) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    double db = 0.0;
    EXPECT_EQ(QzOptionValue::readQuantity("-6dB", QzOptionValue::decibels(), db),
              QzOptionValue::Quantity::Read);
    EXPECT_DOUBLE_EQ(db, -6.0);
    // The message quotes the whole argument as typed, '36=8' and not just the 8, and lists the
    // units of that kind.
    EXPECT_EQ(QzOptionValue::withoutUnit("--shift", "36=8", QzOptionValue::seconds()),
              "--shift: '36=8' is a number without its unit (ms or s)");
    EXPECT_EQ(QzOptionValue::withoutUnit("--level", "-6", QzOptionValue::decibels()),
              "--level: '-6' is a number without its unit (dB)");
}

TEST(QzOptionValue, ReadsWholeNumbersInTheirRange)
{
    // Starts at a value that no read here gives, so the first check proves that the result was
    // written.
    long value = 7;
    std::string error;
    EXPECT_TRUE(QzOptionValue::readWhole("--n", "-3", -5, 5, value, error));
    EXPECT_EQ(value, -3);
    // One step outside each end of the range, a fraction, an empty text, a number with a letter
    // after it, and twenty digits, which do not fit in a long.
    for (const char* text : {"6", "-6", "1.5", "", "3x", "99999999999999999999"})
    {
        EXPECT_FALSE(QzOptionValue::readWhole("--n", text, -5, 5, value, error)) << text;
        EXPECT_EQ(error, "--n needs a whole number from -5 to 5, got '" + std::string(text) + "'");
        EXPECT_EQ(value, -3) << "left as it was";
    }
}

} // namespace

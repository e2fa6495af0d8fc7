// qz_manpage TOOL VERSION SECTIONS VSTDIR PRESETDIR OUTPUT: writes the manual
// page of qztympora-convert or qztympora-fit from the tool's own option
// table, at build time. The page names the installed plug-in and bank
// under PREFIX (PREFIX/VSTDIR/QzTympora.so), and after the examples it
// carries the further sections of the file SECTIONS ("[FILES]" on a line
// of its own, then roff).
#include "QzConvertOptions.h"
#include "QzFitOptions.h"
#include "QzOutputFile.h"
#include "QzToolError.h"
#include "QzToolLocations.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

int fail(const std::string& message)
{
    std::fprintf(stderr, "qz_manpage: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7)
        return fail("usage: qz_manpage TOOL VERSION SECTIONS VSTDIR PRESETDIR OUTPUT");
    const std::string tool = argv[1];
    const std::string version = argv[2];
    std::ifstream sectionsFile(argv[3]);
    std::ostringstream sections;
    sections << sectionsFile.rdbuf();
    if (!sectionsFile)
        return fail(std::string("cannot read '") + argv[3] + "'");
    QzToolLocations installed;
    installed.pluginPath = std::string("PREFIX/") + argv[4] + "/QzTympora.so";
    installed.drumBankPath = std::string("PREFIX/") + argv[5] + "/QzTympora-drums.fxb";

    std::string page;
    if (tool == "qztympora-convert")
        page = convertManPage(installed, version, sections.str());
    else if (tool == "qztympora-fit")
        page = fitManPage(installed, version, sections.str());
    else
        return fail("no manual page for '" + tool + "'");
    try
    {
        QzOutputFile output;
        output.create(argv[6]);
        output.write(std::vector<std::uint8_t>(page.begin(), page.end()));
        output.commit();
    }
    catch (const QzToolError& failure)
    {
        return fail(failure.what());
    }
    return 0;
}

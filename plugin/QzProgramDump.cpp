/*
 * Prints the programs a derived class supplies as compilable C++ text, straight to the stream. The
 * count comes first because both arrays take their size from it. Row labels count from 1, the
 * accessors from 0.
 */
#include "QzProgramDump.h"

namespace
{

void writeQuoted(std::FILE* file, const char* text)
{
    std::fputc('"', file);
    for (const char* c = text; *c != 0; ++c)
    {
        // Unsigned, because where char is signed, bytes from 0x80 up would compare below 0x20 and
        // be escaped as control characters.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\')
            std::fprintf(file, "\\%c", byte);
        else if (byte < 0x20 || byte == 0x7f)
            std::fprintf(file, "\\%03o", byte);
        else
            std::fputc(byte, file);
    }
    std::fputc('"', file);
}

} // namespace

bool QzProgramDump::write(std::FILE* file) const
{
    const int programs = programCount();
    const int parameters = parameterCount();
    std::fprintf(file, "static const long cNumOfFactoryPrograms = %d;\n", programs);
    std::fprintf(file, "static const char* cFactoryProgramNames[cNumOfFactoryPrograms] =\n{\n");
    for (int i = 1; i <= programs; ++i)
    {
        std::fprintf(file, "\t/*%02d*/\t", i);
        writeQuoted(file, programName(i - 1));
        std::fprintf(file, "%s\n", i < programs ? "," : "");
    }
    std::fprintf(file, "};\n");
    std::fprintf(file,
                 "static const double "
                 "cFactoryProgramValues[cNumOfFactoryPrograms][QzTympora::par_NumOfParams] =\n{\n");
    std::fprintf(file, "\t/*    \t ");
    for (int i = 0; i < parameters; ++i)
    {
        char name[cNameSize] = {};
        parameterName(i, name);
        name[cNameSize - 1] = 0;
        std::fprintf(file, " %-15s", name);
    }
    std::fprintf(file, " */\n");
    for (int p = 1; p <= programs; ++p)
    {
        std::fprintf(file, "\t/*%02d*/\t{ ", p);
        // A space takes the place of a plus sign; 14 characters and the separator match the 16 of
        // a title column.
        for (int i = 0; i < parameters; ++i)
            std::fprintf(file, "%- 14.*g%s", significantDigits, value(p - 1, i),
                         i < parameters - 1 ? ", " : "");
        std::fprintf(file, " }%s\n", p < programs ? "," : "");
    }
    std::fprintf(file, "};\n");
    // The stream's error flag stays set, so one check covers the earlier prints.
    return std::ferror(file) == 0;
}

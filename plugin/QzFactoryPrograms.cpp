#include "QzFactoryPrograms.h"

#include "QzTympora.h"

// Generated from the shipped drum bank at build time.
#include "QzFactoryProgramTable.h"

int QzFactoryPrograms::count()
{
    return static_cast<int>(cNumOfFactoryPrograms);
}

const char* QzFactoryPrograms::name(int program)
{
    return program >= 0 && program < count() ? cFactoryProgramNames[program] : "";
}

float QzFactoryPrograms::value(int program, int index)
{
    if (program < 0 || program >= count() || index < 0 || index >= par_NumOfParams)
        return 0.0f;
    // The table holds every value with the digits of a 32-bit float, so
    // this gives back the value the bank's program sets exactly.
    return static_cast<float>(cFactoryProgramValues[program][index]);
}

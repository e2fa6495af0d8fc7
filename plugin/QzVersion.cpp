/*
 * Checks, packs, prints and reads version records. parse hands its results to set, which writes
 * the five fields only after its range tests have passed. Until then parse keeps them in locals,
 * so text that fails halfway leaves the record as it was. The packed number relies on the ranges
 * that set enforces.
 */
#include "QzVersion.h"

#include <cstdio>
#include <cstring>

QzVersion gVersion;

bool isDebugBuild()
{
#if defined(QZ_DEBUG_BUILD)
    return true;
#else
    return false;
#endif
}

namespace
{

// A number of one or two digits; two digits must not begin with 0.
bool readNumber(const char* digits, std::uint32_t& value)
{
    // A lone 0 passes, 05 does not.
    if (std::strlen(digits) == 2 && digits[0] == '0')
        return false;
    unsigned int number = 0;
    if (std::sscanf(digits, "%u", &number) != 1)
        return false;
    value = number;
    return true;
}

} // namespace

bool QzVersion::set(std::uint32_t newMajor, std::uint32_t newMinor, std::uint32_t newRevision,
                    std::int32_t newStage, std::uint32_t newStageNumber)
{
    if (newMajor < 1 || newMajor > 99 || newMinor > 99 || newRevision > 99)
        return false;
    if (newStage < cStageAlpha || newStage > cStageFinal)
        return false;
    // A final version has stage number 1; the other stages count from 1 to 99, so 1.0b0 is
    // refused.
    if (newStage == cStageFinal ? newStageNumber != 1 : (newStageNumber < 1 || newStageNumber > 99))
        return false;
    major = newMajor;
    minor = newMinor;
    revision = newRevision;
    stage = newStage;
    stageNumber = newStageNumber;
    return true;
}

std::int32_t QzVersion::toNumber() const
{
    // Two decimal digits per field, one for the stage: 2.1.3rc2 gives 20103202. The largest valid
    // version, 99.99.99, gives 999999301, which fits a signed 32-bit number.
    return static_cast<std::int32_t>(major * 10000000u + minor * 100000u + revision * 1000u +
                                     static_cast<std::uint32_t>(stage) * 100u + stageNumber);
}

void QzVersion::format(char* text) const
{
    int length = std::snprintf(text, 32, "%u.%u", major, minor);
    if (revision != 0)
        length += std::snprintf(text + length, 32 - length, ".%u", revision);
    static const char* const stageLetters[] = {"a", "b", "rc"};
    if (stage >= cStageAlpha && stage < cStageFinal)
        std::snprintf(text + length, 32 - length, "%s%u", stageLetters[stage], stageNumber);
}

bool QzVersion::parse(const char* text)
{
    if (text == nullptr)
        return false;
    std::uint32_t newMajor = 1, newMinor = 0, newRevision = 0, newStageNumber = 1;
    // Text without a stage suffix means a final version: 1.0 is stored as final, number 1.
    std::int32_t newStage = cStageFinal;

    char first[3] = {}, second[3] = {};
    int consumed = 0;
    if (std::sscanf(text, "%2[0123456789].%2[0123456789]%n", first, second, &consumed) != 2)
        return false;
    if (!readNumber(first, newMajor) || !readNumber(second, newMinor))
        return false;
    const char* rest = text + consumed;

    if (*rest != 0)
    {
        char digits[3] = {};
        consumed = 0;
        // Without digits after the dot the match fails and rest stays at the dot, which the stage
        // scan below then refuses.
        if (std::sscanf(rest, ".%2[0123456789]%n", digits, &consumed) == 1)
        {
            if (!readNumber(digits, newRevision))
                return false;
            rest += consumed;
        }
    }

    if (*rest != 0)
    {
        char letters[3] = {}, digits[3] = {};
        consumed = 0;
        if (std::sscanf(rest, "%2[abrc]%2[0123456789]%n", letters, digits, &consumed) != 2)
            return false;
        if (std::strcmp(letters, "a") == 0)
            newStage = cStageAlpha;
        else if (std::strcmp(letters, "b") == 0)
            newStage = cStageBeta;
        else if (std::strcmp(letters, "rc") == 0)
            newStage = cStageReleaseCandidate;
        else
            return false;
        if (!readNumber(digits, newStageNumber))
            return false;
        // The scan stops after two digits, so a third one is left over and refused here.
        if (rest[consumed] != 0)
            return false;
    }
    return set(newMajor, newMinor, newRevision, newStage, newStageNumber);
}

// The plug-in's version as a structured record: major.minor[.revision] and a
// stage (alpha, beta, release candidate, final) with its number.
#pragma once

#include <cstdint>

class QzVersion
{
public:
    static constexpr std::int32_t cStageAlpha = 0;
    static constexpr std::int32_t cStageBeta = 1;
    static constexpr std::int32_t cStageReleaseCandidate = 2;
    static constexpr std::int32_t cStageFinal = 3;

    // 1.0a1.
    QzVersion() = default;
    virtual ~QzVersion() = default;

    // Stores the five values if they form a valid version; otherwise returns
    // false and keeps the record.
    bool set(std::uint32_t major, std::uint32_t minor, std::uint32_t revision, std::int32_t stage,
             std::uint32_t stageNumber);
    // major * 10000000 + minor * 100000 + revision * 1000 + stage * 100 + stageNumber.
    std::int32_t toNumber() const;
    // Writes the text, e.g. "1.0b5" or "2.1.3rc2"; text must hold 32 bytes.
    void format(char* text) const;
    // Reads major "." minor ["." revision] [("a" | "b" | "rc") number]; on
    // failure returns false and keeps the record.
    bool parse(const char* text);

    std::uint32_t major = 1;
    std::uint32_t minor = 0;
    std::uint32_t revision = 0;
    std::int32_t stage = cStageAlpha;
    std::uint32_t stageNumber = 1;
};

extern QzVersion gVersion;

// True when the build was made with the debug switch on.
bool isDebugBuild();

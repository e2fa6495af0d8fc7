#include "QzSessionJudge.h"

#include "QzGroundTruth.h"
#include "QzNoteMatch.h"
#include "QzRecording.h"
#include "QzSessionConverter.h"
#include "QzToolError.h"

#include <string>
#include <vector>

namespace
{

// Hits below this velocity are the soft ones (ghost notes) a single
// microphone's threshold loses first.
constexpr double cSoftVelocity = 50.0;

std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void judgeSession(const QzFitOptions& options, std::FILE* out)
{
    if (options.bankPath.empty())
        throw QzToolError("--track takes the tracks' programs from a bank: give --bank FILE.fxb");
    QzGroundTruth truth;
    std::string error;
    if (!readGroundTruth(options.sessionTruthPath, options.aliases, truth, error))
        throw QzToolError(error);
    truth.setMinimumVelocity(options.minimumVelocity);

    QzConvertOptions convert;
    convert.pluginPath = options.pluginPath;
    convert.bankPath = options.bankPath;
    for (const QzFitTrack& track : options.tracks)
        convert.tracks.push_back({track.audioPath, track.program});
    convert.bleedRejection = options.bleedRejection;
    convert.bleedMarginDb = options.bleedMarginDb;
    convert.attack = options.attack;
    convert.levelCalibration = options.levelCalibration;
    convert.align = options.align;
    convert.shifts = options.shifts;
    convert.quiet = true;
    const std::vector<QzSessionTrackNotes> tracks = convertSession(convert);

    if (options.bleedRejection)
        std::fprintf(out, "bleed rejection on, margin %.1f dB\n", options.bleedMarginDb);
    else
        std::fprintf(out, "bleed rejection off\n");
    std::fprintf(out, "%-24s %-4s %5s  %-17s  %-17s  %-9s %7s\n", "track", "note", "hits",
                 "+-20 ms: F  P  R", "+-50 ms: F  P  R", "soft hits", "dropped");
    for (const QzSessionTrackNotes& track : tracks)
        for (int note : track.notesSent)
        {
            std::vector<QzDetectedNote> found;
            for (const QzSessionNote& n : track.kept)
                if (n.note == note)
                {
                    QzDetectedNote detected;
                    detected.seconds = n.seconds;
                    detected.triggerSeconds = n.seconds;
                    detected.velocity = n.velocity;
                    found.push_back(detected);
                }
            const std::vector<QzTruthHit>& hits = truth.notes[note];
            std::vector<QzTruthHit> soft;
            for (const QzTruthHit& hit : hits)
                if (hit.velocity > 0.0 && hit.velocity < cSoftVelocity && !hit.optional)
                    soft.push_back(hit);
            const QzMatchCounts tight = matchNotes(found, hits, cTightTolerance).counts;
            const QzMatchCounts loose = matchNotes(found, hits, cLooseTolerance).counts;
            const QzMatchCounts softLoose = matchNotes(found, soft, cLooseTolerance).counts;
            const std::string softText =
                std::to_string(softLoose.truePositives) + "/" + std::to_string(soft.size());
            std::fprintf(out, "%-24s %-4d %5ld  %.3f %.3f %.3f  %.3f %.3f %.3f  %-9s %7ld\n",
                         baseName(track.path).substr(0, 24).c_str(), note,
                         loose.truePositives + loose.falseNegatives, tight.fMeasure(),
                         tight.precision(), tight.recall(), loose.fMeasure(), loose.precision(),
                         loose.recall(), softText.c_str(), track.dropped);
        }
    std::fflush(out);
}

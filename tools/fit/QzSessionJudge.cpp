/*
 * Scores a session's programs by converting its tracks together and comparing what each track
 * keeps with the session's one truth. judgeSession takes the sessions in turn, adds the match
 * counts of each program and note into a row, and prints the table once all are done, so an error
 * in a later session leaves no partial table. Counts are summed before a ratio is taken, so a
 * session weighs by its hits and notes. A truth note that no track's program sends gets no row.
 */
#include "QzSessionJudge.h"

#include "QzCountText.h"
#include "QzGroundTruth.h"
#include "QzNoteMatch.h"
#include "QzRecording.h"
#include "QzSessionConverter.h"
#include "QzToolError.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Hits below this velocity are the soft ones (ghost notes) a single
// microphone's threshold loses first.
constexpr double cSoftVelocity = 50.0;

// Results of one program's note over the sessions.
struct QzSessionRow
{
    std::string programName;
    QzMatchCounts tight, loose;
    long softFound = 0, soft = 0, dropped = 0;
};

} // namespace

QzConvertOptions sessionConvertOptions(const QzFitOptions& options, const QzFitSession& session)
{
    QzConvertOptions convert;
    convert.pluginPath = options.pluginPath;
    convert.bankPath = options.bankPath;
    for (const QzFitTrack& track : session.tracks)
        convert.tracks.push_back({track.audioPath, track.program});
    convert.bleedRejection = options.bleedRejection;
    convert.bleedMarginDb = options.bleedMarginDb;
    convert.attack = options.attack;
    convert.levelCalibration = options.levelCalibration;
    convert.align = options.align;
    convert.shifts = options.shifts;
    convert.quiet = true;
    return convert;
}

void judgeSession(const QzFitOptions& options, std::FILE* out, std::FILE* err)
{
    if (options.bankPath.empty())
        throw QzToolError("--track takes the tracks' programs from a bank: give --bank FILE.fxb");
    // Tracks with the same program share a row, within a session and across sessions; the key's
    // order prints the rows by program number, then by note.
    std::map<std::pair<int, int>, QzSessionRow> rows; // by program and note
    for (const QzFitSession& session : options.sessions)
    {
        QzGroundTruth truth;
        std::string error;
        if (!readGroundTruth(session.truthPath, options.aliases, truth, error))
            throw QzToolError(error);
        warnDuplicates(session.truthPath, truth, options.quiet, err);
        truth.setMinimumVelocity(options.minimumVelocity);
        for (const QzSessionTrackNotes& track :
             convertSession(sessionConvertOptions(options, session)))
            for (int note : track.notesSent)
            {
                // Stays empty when the track kept none of this note; the row is still made, and
                // the note's hits count as missed.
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
                // The lookup adds an empty list for a note the truth lacks, so that the notes
                // found on it count as false.
                const std::vector<QzTruthHit>& hits = truth.notes[note];
                std::vector<QzTruthHit> soft;
                // Velocity 0 means the file gave none, so such a hit is not taken as soft; a hit
                // of 49 is, one of 50 is not.
                for (const QzTruthHit& hit : hits)
                    if (hit.velocity > 0.0 && hit.velocity < cSoftVelocity && !hit.optional)
                        soft.push_back(hit);
                QzSessionRow& row = rows[{track.program, note}];
                row.programName = track.programName;
                // A note 30 ms after its hit counts as a false note and a missed hit here, but as
                // a found hit under the loose tolerance.
                row.tight.add(matchNotes(found, hits, cTightTolerance).counts);
                row.loose.add(matchNotes(found, hits, cLooseTolerance).counts);
                // Only the found hits are taken: with the soft hits alone to match, notes on
                // louder hits would pass for false ones.
                row.softFound += matchNotes(found, soft, cLooseTolerance).counts.truePositives;
                row.soft += static_cast<long>(soft.size());
                const auto dropped = track.dropped.find(note);
                row.dropped += dropped != track.dropped.end() ? dropped->second : 0;
            }
    }

    if (options.bleedRejection)
        std::fprintf(out, "%s, bleed rejection on, margin %.1f dB\n",
                     qzCountText(static_cast<long>(options.sessions.size()), "session").c_str(),
                     options.bleedMarginDb);
    else
        std::fprintf(out, "%s, bleed rejection off\n",
                     qzCountText(static_cast<long>(options.sessions.size()), "session").c_str());
    std::fprintf(out, "%-24s %-4s %5s  %-17s  %-17s  %-9s %7s\n", "program", "note", "hits",
                 "+-20 ms: F  P  R", "+-50 ms: F  P  R", "soft hits", "dropped");
    for (const auto& entry : rows)
    {
        const QzSessionRow& row = entry.second;
        // The name is cut to 21 bytes so that a two-digit program number and a space still fit the
        // 24-character column.
        const std::string name =
            std::to_string(entry.first.first) + " " + row.programName.substr(0, 21);
        const std::string soft = std::to_string(row.softFound) + "/" + std::to_string(row.soft);
        // A hit that must be found is either found or missed, so the two add up to the hits;
        // optional ones are in neither.
        const long hits = row.loose.truePositives + row.loose.falseNegatives;
        if (hits == 0)
        {
            std::fprintf(out, "%-24s %-4d %5ld  no hits of note %d in the truth (%s sent)\n",
                         name.c_str(), entry.first.second, hits, entry.first.second,
                         qzCountText(row.loose.falsePositives, "note").c_str());
            continue;
        }
        std::fprintf(out, "%-24s %-4d %5ld  %.3f %.3f %.3f  %.3f %.3f %.3f  %-9s %7ld\n",
                     name.c_str(), entry.first.second,
                     row.loose.truePositives + row.loose.falseNegatives, row.tight.fMeasure(),
                     row.tight.precision(), row.tight.recall(), row.loose.fMeasure(),
                     row.loose.precision(), row.loose.recall(), soft.c_str(), row.dropped);
    }
    std::fflush(out);
}

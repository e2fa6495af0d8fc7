/*
 * Fits band settings by evolutionary search over normalised values, with one population for each
 * note. In each round, candidates are built for all notes, laid side by side on the bands of a few
 * passes, run together over the training recordings, then scored and ranked note by note. The
 * ranked lists and step sizes live only for one call of search, while the random generator and the
 * sweep counter carry on from call to call, so results depend on the order of the calls. The first
 * round has to be an exploring one, because mutants and sweeps start from candidates already
 * ranked.
 */
#include "QzFitSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{

// Spreads the type numbers evenly over the normalised range: type 0 gives 0 and type cFilterTypes
// - 1 gives 1.
float typeValue(int type)
{
    return static_cast<float>(type) / (cFilterTypes - 1);
}

// A scored candidate. The ranking goes by score alone; looseF is kept for the progress text.
struct QzTried
{
    double score = -1.0;
    double looseF = 0.0;
    QzCandidate candidate = {};
};

// Slot s of slots: setting k of best at a point of an even grid over its
// range (even slots) or a step away from its value (odd slots).
QzCandidate sweep(const QzCandidate& best, int k, int s, int slots)
{
    // With 24 slots the even ones give 12 grid points at cell centres, from 0.5/12 = 0.042 in slot
    // 0 to 11.5/12 = 0.958 in slot 22.
    QzCandidate c = best;
    float& v = c[static_cast<std::size_t>(k)];
    if (k == kType)
        v = typeValue(s % cFilterTypes);
    else if (s % 2 == 0)
        v = (s / 2 + 0.5f) / std::max(1, slots / 2);
    else
    {
        // Odd slots come in pairs, up then down, with a step that widens by 0.02 per pair: slots 1
        // and 3 try +0.02 and -0.02, slots 5 and 7 try +0.04 and -0.04.
        const float step = 0.02f * static_cast<float>(s / 4 + 1);
        v = std::min(1.0f, std::max(0.0f, v + ((s / 2) % 2 == 0 ? step : -step)));
    }
    return c;
}

} // namespace

double qzGaussian(QzRandom& random)
{
    // The floor keeps the logarithm finite when the generator returns 0.
    const double u = std::max(random.uniform(0.0, 1.0), 1e-300);
    const double v = random.uniform(0.0, 1.0);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

// Called once per recording, adding to what is there, so value() is meant to be read after the
// last one. The velocity pairs come from the loose match.
void QzFitScore::add(const std::vector<QzDetectedNote>& notes, const std::vector<QzTruthHit>& hits,
                     bool withVelocities)
{
    tight.add(matchNotes(notes, hits, cTightTolerance).counts);
    const QzMatchResult l = matchNotes(notes, hits, cLooseTolerance);
    loose.add(l.counts);
    if (withVelocities)
        velocities.insert(velocities.end(), l.velocities.begin(), l.velocities.end());
}

// Except for velocityWeight, the arguments are kept as references, so the caller's objects must
// outlive the search, and later changes to them, such as to shifts, take effect here.
QzFitSearch::QzFitSearch(const QzFitOptions& options, const std::vector<QzRecording>& train,
                         QzFitInstancePool& instances, const QzFitLayout& layout,
                         const std::map<int, double>& shifts, const QzFixedValues& fixedValues,
                         double velocityWeight)
    : options(options), train(train), instances(instances), layout(layout), shifts(shifts),
      fixedValues(fixedValues), velocityWeight(velocityWeight),
      random(options.seed * 0x2545F4914F6CDD1Dull + 1)
{
}

QzCandidate QzFitSearch::randomCandidate(int count)
{
    QzCandidate c;
    for (float& v : c)
        v = static_cast<float>(random.uniform(0.0, 1.0));
    // Every filter type gets its share of the first candidates.
    c[kType] = typeValue(count % cFilterTypes);
    return c;
}

// Each setting moves with probability 0.4 (one at least), by a normal
// step of sigma in the normalised range; the filter type changes to
// another at random instead.
QzCandidate QzFitSearch::mutate(const QzCandidate& parent, double sigma)
{
    QzCandidate c = parent;
    bool moved = false;
    // Drawn up front, but used only if the loop reaches the last setting with nothing moved; then
    // this setting moves in its place, so a mutant gets at least one draw.
    const int forced = random.integer(0, cSearched - 1);
    for (int k = 0; k < cSearched; ++k)
    {
        const bool move = random.chance(0.4);
        if (!move && (moved || k != cSearched - 1))
            continue;
        const int which = move ? k : forced;
        moved = true;
        if (which == kType)
        {
            c[kType] = typeValue(random.integer(0, cFilterTypes - 1));
            continue;
        }
        const double v = c[static_cast<std::size_t>(which)] + sigma * qzGaussian(random);
        c[static_cast<std::size_t>(which)] = static_cast<float>(std::min(1.0, std::max(0.0, v)));
    }
    return c;
}

std::vector<QzCandidate> QzFitSearch::search(const std::vector<int>& notes,
                                             const std::vector<const QzCandidate*>& starts,
                                             const std::vector<QzPassNotes>* base,
                                             QzProgressBar& progress, int roundsBefore,
                                             int totalRounds)
{
    return search(notes, starts, base, progress, roundsBefore, totalRounds, options.exploreRounds,
                  options.refineRounds);
}

// Needs between one and cBands notes, with an entry in starts for each, and at least one exploring
// round.
std::vector<QzCandidate> QzFitSearch::search(const std::vector<int>& notes,
                                             const std::vector<const QzCandidate*>& starts,
                                             const std::vector<QzPassNotes>* base,
                                             QzProgressBar& progress, int roundsBefore,
                                             int totalRounds, int exploreRounds, int refineRounds)
{
    const int classes = static_cast<int>(notes.size());
    // Whole division: 5 notes on 24 bands get 4 slots each, and the last 4 bands carry no
    // candidate.
    const int slots = cBands / classes;
    std::vector<std::vector<QzTried>> tried(static_cast<std::size_t>(classes));
    const int rounds = exploreRounds + refineRounds;
    std::vector<double> sigmas(static_cast<std::size_t>(classes), 0.15);
    std::vector<double> bestScores(static_cast<std::size_t>(classes), -1.0);
    std::vector<QzDetectedNote> merged;
    for (int round = 0; round < rounds; ++round)
    {
        const bool exploring = round < exploreRounds;
        // Every so many refining rounds can sweep single settings of the
        // best across their range and near it, which lets a setting stuck
        // at a poor value move where small random steps would not.
        const bool sweeping =
            !exploring && options.sweepEvery > 0 &&
            (round - exploreRounds) % options.sweepEvery == options.sweepEvery - 1;
        std::vector<QzPassPlan> plans(static_cast<std::size_t>(options.passesPerRound));
        std::vector<std::vector<QzCandidate>> candidates(static_cast<std::size_t>(classes));
        for (int p = 0; p < options.passesPerRound; ++p)
            for (int c = 0; c < classes; ++c)
            {
                std::vector<QzTried>& sofar = tried[static_cast<std::size_t>(c)];
                for (int s = 0; s < slots; ++s)
                {
                    // The candidate's number within its note's round. Candidates are pushed in
                    // this order, which lets the scoring below find them again by the same
                    // formula.
                    const int count = p * slots + s;
                    QzCandidate candidate;
                    const QzCandidate* own = starts[static_cast<std::size_t>(c)];
                    if (round == 0 && count == 0 && own != nullptr)
                        candidate = *own;
                    else if (exploring)
                        candidate = randomCandidate(count);
                    else if (sweeping)
                        candidate =
                            sweep(sofar.front().candidate, (sweepCount + p) % cSearched, s, slots);
                    else
                    {
                        // Mutants of the best four so far, the best most.
                        const std::size_t parents = std::min<std::size_t>(4, sofar.size());
                        // With four parents, count runs modulo 6: 0 to 3 pick that parent, 4 and 5
                        // fall back to the best, which so gets three of every six mutants.
                        const std::size_t parent = static_cast<std::size_t>(count) % (parents + 2);
                        candidate = mutate(sofar[parent < parents ? parent : 0].candidate,
                                           sigmas[static_cast<std::size_t>(c)]);
                    }
                    // The band index also serves as the note number the candidate plays. This
                    // keeps the candidates of a pass apart in the results, even those for the same
                    // real note.
                    candidates[static_cast<std::size_t>(c)].push_back(candidate);
                    plans[static_cast<std::size_t>(p)][static_cast<std::size_t>(c * slots + s)] =
                        fixedValues.bandPlan(candidate, c * slots + s);
                }
            }
        // Advanced after all notes have their plans, so they sweep the same settings in a round.
        // With 4 passes, one sweep covers settings 0 to 3 and the next starts at 4, wrapping at
        // cSearched.
        if (sweeping)
            sweepCount += options.passesPerRound;
        std::vector<std::vector<QzPassNotes>> results;
        // Results are indexed by pass, recording and note number, the last being the band index
        // given above.
        instances.run(&plans, train, layout, shifts, results);

        std::string status;
        for (int c = 0; c < classes; ++c)
        {
            const int note = notes[static_cast<std::size_t>(c)];
            std::vector<QzTried>& sofar = tried[static_cast<std::size_t>(c)];
            for (int p = 0; p < options.passesPerRound; ++p)
                for (int s = 0; s < slots; ++s)
                {
                    QzFitScore score;
                    for (std::size_t r = 0; r < train.size(); ++r)
                    {
                        const std::vector<QzDetectedNote>* detected =
                            &results[static_cast<std::size_t>(p)][r]
                                    [static_cast<std::size_t>(c * slots + s)];
                        if (base != nullptr)
                        {
                            // Unlike the candidates' notes, the fixed bands' notes are filed under
                            // the real note.
                            const std::vector<QzDetectedNote>& fixedNotes =
                                (*base)[r][static_cast<std::size_t>(note)];
                            // std::merge writes into existing elements, so the buffer is sized
                            // first; both inputs must already be in time order.
                            merged.resize(detected->size() + fixedNotes.size());
                            std::merge(detected->begin(), detected->end(), fixedNotes.begin(),
                                       fixedNotes.end(), merged.begin(),
                                       [](const QzDetectedNote& a, const QzDetectedNote& b)
                                       { return a.seconds < b.seconds; });
                            detected = &merged;
                        }
                        score.add(*detected, hitsOf(train[r], note), velocityWeight > 0.0);
                    }
                    sofar.push_back({score.value(velocityWeight), score.loose.fMeasure(),
                                     candidates[static_cast<std::size_t>(c)]
                                               [static_cast<std::size_t>(p * slots + s)]});
                }
            const double before = sofar.empty() ? -1.0 : bestScores[static_cast<std::size_t>(c)];
            // Being stable, the sort leaves an earlier candidate ahead of a later one with an
            // equal score, so the best changes only for a real gain.
            std::stable_sort(sofar.begin(), sofar.end(),
                             [](const QzTried& a, const QzTried& b) { return a.score > b.score; });
            // Steps grow while they find better settings and shrink
            // while they do not.
            bestScores[static_cast<std::size_t>(c)] = sofar.front().score;
            // From 0.15, a better best widens the step to 0.1875 and a round without one narrows
            // it to 0.12. Exploring and sweeping rounds leave it alone, as they do not use it.
            double& sigma = sigmas[static_cast<std::size_t>(c)];
            if (!exploring && !sweeping)
                sigma = sofar.front().score > before ? std::min(0.3, sigma * 1.25)
                                                     : std::max(0.01, sigma * 0.8);
            // Old and new candidates compete in one list, so the best is never lost; the cut comes
            // after the sort and keeps more than the four that serve as parents.
            if (sofar.size() > 16)
                sofar.resize(16);
            char text[48];
            std::snprintf(text, sizeof(text), " %d: %.3f", note, sofar.front().looseF);
            status += text;
        }
        const int done = roundsBefore + round + 1;
        progress.show(static_cast<double>(done) / std::max(1, totalRounds),
                      std::to_string(done) + "/" + std::to_string(totalRounds) + " F at +-50 ms" +
                          status);
    }
    // One result per note, in the order of notes.
    std::vector<QzCandidate> best;
    for (const std::vector<QzTried>& sofar : tried)
        best.push_back(sofar.front().candidate);
    return best;
}

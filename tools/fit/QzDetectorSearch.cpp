#include "QzDetectorSearch.h"

#include "QzFitSearch.h"

#include <algorithm>
#include <cmath>

namespace
{

// Points of each range's grid of normalised values; between them the
// normalised value is interpolated.
constexpr int cGridPoints = 33;
constexpr std::size_t cKept = 16; // best candidates kept per band

// The ranges the search tries, as the plug-in shows them (times in seconds):
// fast and slow decays, drops from the hit's peak up to a half of it
// and more, rises from a ripple to a clear new attack, and ratios from a
// leak as loud as the band's own hit to one far below it.
struct QzRange
{
    int dimension;
    int kind;
    double low, high;
    bool logarithmic;
};
const QzRange cRanges[] = {
    {QzDetectorSearch::dFall, kRetriggerFall, 5.0, 500.0, true},
    {QzDetectorSearch::dDrop, kRetriggerDrop, 0.0, 24.0, false},
    {QzDetectorSearch::dRise, kRearmRise, 1.0, 18.0, false},
    {QzDetectorSearch::dRiseTime, kRearmTime, 0.001, 0.05, true},
    {QzDetectorSearch::dRatio, kCrosstalkRatio, -24.0, 48.0, false},
    {QzDetectorSearch::dWindow, kCrosstalkWindow, 0.002, 0.05, true},
};

// A start near what the plug-in's documentation suggests: a 6 dB drop
// falling 40 dB per second, a 5 dB rise over 10 ms, a 12 dB ratio over
// 10 ms; as coordinates of the ranges above.
double coordinateOf(const QzRange& range, double real)
{
    if (range.logarithmic)
        return std::log(real / range.low) / std::log(range.high / range.low);
    return (real - range.low) / (range.high - range.low);
}

struct QzTriedDetector
{
    double score = -1.0;
    double looseF = 0.0;
    QzDetectorSearch::Candidate candidate = {};
};

bool isSwitch(int dimension)
{
    return dimension == QzDetectorSearch::dRetrigger || dimension == QzDetectorSearch::dRearm ||
           dimension == QzDetectorSearch::dCrosstalk;
}

float clamp01(double v)
{
    return static_cast<float>(std::min(1.0, std::max(0.0, v)));
}

} // namespace

QzDetectorSearch::QzDetectorSearch(const QzFitOptions& options,
                                   const std::vector<QzRecording>& train,
                                   QzFitInstancePool& instances, const QzFitLayout& layout,
                                   const std::map<int, double>& shifts,
                                   const QzFixedValues& fixedValues, double velocityWeight,
                                   const Normaliser& normalisedFor)
    : options(options), train(train), instances(instances), layout(layout), shifts(shifts),
      fixedValues(fixedValues), velocityWeight(velocityWeight),
      random(options.seed * 0x9E3779B97F4A7C15ull + 7)
{
    for (const QzRange& range : cRanges)
    {
        Mapped m{range.kind, range.low, range.high, range.logarithmic, {}};
        for (int i = 0; i < cGridPoints; ++i)
        {
            const double u = static_cast<double>(i) / (cGridPoints - 1);
            const double real = range.logarithmic ? range.low * std::pow(range.high / range.low, u)
                                                  : range.low + (range.high - range.low) * u;
            m.grid.push_back(normalisedFor(layout.detector[range.kind][0], real, false));
        }
        mapped[range.dimension] = m;
    }
    // The instances have never been given detector settings: theirs are the
    // plug-in's defaults, which a mechanism that is off keeps.
    QzPluginHost& host = instances[0].getHost();
    for (int k = 0; k < cDetectorKinds; ++k)
        defaults[static_cast<std::size_t>(k)] = host.getParameter(layout.detector[k][0]);
    groupValues[0] = 0.0f;
    for (int g = 1; g < static_cast<int>(groupValues.size()); ++g)
        groupValues[static_cast<std::size_t>(g)] =
            normalisedFor(layout.detector[kCrosstalkGroup][0], g, true);
}

bool QzDetectorSearch::active(int dimension, bool guard) const
{
    // A guard is only the cancelling side: its own settings stay as fitted.
    if (guard)
        return false;
    switch (dimension)
    {
    case dRetrigger:
    case dFall:
    case dDrop:
        return options.searchRetrigger;
    case dRearm:
    case dRise:
    case dRiseTime:
        return options.searchRearm;
    case dCrosstalk:
    case dRatio:
    case dWindow:
        return options.searchCrosstalk || !options.guards.empty();
    default:
        return true;
    }
}

QzDetectorSearch::Candidate QzDetectorSearch::plainCandidate(const QzBandPlan& fitted) const
{
    Candidate c = {};
    for (const QzRange& range : cRanges)
        c[static_cast<std::size_t>(range.dimension)] = 0.5f;
    c[dThreshold] = fitted.settings[kThreshold];
    c[dHysteresis] = fitted.settings[kHysteresis];
    c[dMinimumIot] = fitted.settings[kMinimumIot];
    return c;
}

QzDetectorSearch::Candidate QzDetectorSearch::typicalCandidate(const QzBandPlan& fitted) const
{
    Candidate c = plainCandidate(fitted);
    const double typical[][2] = {{dFall, 40.0},     {dDrop, 6.0},   {dRise, 5.0},
                                 {dRiseTime, 0.01}, {dRatio, 12.0}, {dWindow, 0.01}};
    for (const auto& t : typical)
        for (const QzRange& range : cRanges)
            if (range.dimension == static_cast<int>(t[0]))
                c[static_cast<std::size_t>(range.dimension)] = clamp01(coordinateOf(range, t[1]));
    c[dRetrigger] = 1.0f;
    c[dRearm] = 1.0f;
    c[dCrosstalk] = 1.0f;
    return c;
}

// Each mechanism on with probability 2/3, its settings anywhere in their
// ranges; the plain detector's settings kept or moved a little.
QzDetectorSearch::Candidate QzDetectorSearch::randomCandidate(const QzBandPlan& fitted, bool guard)
{
    Candidate c = plainCandidate(fitted);
    for (int d = 0; d < cDimensions; ++d)
    {
        if (!active(d, guard))
            continue;
        float& v = c[static_cast<std::size_t>(d)];
        if (isSwitch(d))
            v = random.chance(2.0 / 3.0) ? 1.0f : 0.0f;
        else if (d >= dThreshold)
            v = random.chance(0.5) ? v : clamp01(v + 0.05 * qzGaussian(random));
        else
            v = static_cast<float>(random.uniform(0.0, 1.0));
    }
    return c;
}

// Each active coordinate moves with probability 0.3 (one at least): a
// switch flips, a setting takes a normal step of sigma (the plain
// detector's settings half that, in their whole normalised ranges).
QzDetectorSearch::Candidate QzDetectorSearch::mutate(const Candidate& parent, double sigma,
                                                     bool guard)
{
    Candidate c = parent;
    std::vector<int> dimensions;
    for (int d = 0; d < cDimensions; ++d)
        if (active(d, guard))
            dimensions.push_back(d);
    if (dimensions.empty())
        return c;
    const int forced = dimensions[static_cast<std::size_t>(
        random.integer(0, static_cast<int>(dimensions.size()) - 1))];
    for (int d : dimensions)
    {
        if (!random.chance(0.3) && d != forced)
            continue;
        float& v = c[static_cast<std::size_t>(d)];
        if (isSwitch(d))
            v = v >= 0.5f ? 0.0f : 1.0f;
        else
            v = clamp01(v + (d >= dThreshold ? 0.5 : 1.0) * sigma * qzGaussian(random));
    }
    return c;
}

float QzDetectorSearch::normalised(int dimension, float u) const
{
    const std::vector<float>& grid = mapped.at(dimension).grid;
    const double at = std::min(1.0, std::max(0.0, static_cast<double>(u))) * (grid.size() - 1);
    const std::size_t i = std::min(grid.size() - 2, static_cast<std::size_t>(at));
    const double t = at - static_cast<double>(i);
    return static_cast<float>(grid[i] + t * (grid[i + 1] - grid[i]));
}

QzBandPlan QzDetectorSearch::planOf(const QzBandPlan& fitted, const Candidate& c, int group,
                                    bool guard, bool cancelling) const
{
    QzBandPlan plan = fitted;
    plan.midi = !guard;
    plan.settings[kThreshold] = c[dThreshold];
    plan.settings[kHysteresis] = c[dHysteresis];
    plan.settings[kMinimumIot] = c[dMinimumIot];
    plan.detector = true;
    std::array<float, cDetectorKinds>& d = plan.detectorSettings;
    d = defaults;
    if (options.searchRetrigger && c[dRetrigger] >= 0.5f)
    {
        d[kRetriggerFall] = normalised(dFall, c[dFall]);
        d[kRetriggerDrop] = normalised(dDrop, c[dDrop]);
    }
    if (options.searchRearm && c[dRearm] >= 0.5f)
    {
        d[kRearmRise] = normalised(dRise, c[dRise]);
        d[kRearmTime] = normalised(dRiseTime, c[dRiseTime]);
    }
    // A guard is always in the group, to cancel. A band whose crosstalk
    // cancel is off still cancels the other bands of a program that has
    // more (in the group at the highest ratio, so that nothing cancels it);
    // alone among guards it is out of the group, as plain as it was.
    if (active(dRatio, false))
    {
        const bool on = c[dCrosstalk] >= 0.5f;
        if (guard || on || cancelling)
            d[kCrosstalkGroup] = groupValues[static_cast<std::size_t>(group)];
        if (!guard && on)
        {
            d[kCrosstalkRatio] = normalised(dRatio, c[dRatio]);
            d[kCrosstalkWindow] = normalised(dWindow, c[dWindow]);
        }
        else if (!guard && cancelling)
            d[kCrosstalkRatio] = 1.0f;
    }
    return plan;
}

std::vector<QzBandPlan> QzDetectorSearch::search(const std::vector<QzDetectorBand>& bands,
                                                 QzProgressBar& progress)
{
    const int count = static_cast<int>(bands.size());
    const bool crosstalk = active(dRatio, false);
    // Each group a whole program; crosstalk groups are numbered 1 to 8.
    const int groups = std::min(crosstalk ? 8 : cBands, cBands / std::max(1, count));
    const int rounds = options.detectorExplore + options.detectorRounds;
    // Whether the program's bands cancel each other (more than one sends
    // notes), also those whose own crosstalk cancel is off.
    const bool cancelling = std::count_if(bands.begin(), bands.end(),
                                          [](const QzDetectorBand& b) { return !b.guard; }) > 1;
    std::vector<std::vector<QzTriedDetector>> tried(bands.size());
    std::vector<double> sigmas(bands.size(), 0.15);
    std::vector<double> bestScores(bands.size(), -1.0);
    std::vector<double> plainF(bands.size(), 0.0);
    std::vector<QzDetectedNote> merged, part;
    for (int round = 0; round < rounds; ++round)
    {
        const bool exploring = round < options.detectorExplore;
        std::vector<QzPassPlan> plans(static_cast<std::size_t>(options.passesPerRound));
        // candidates[band][pass * groups + group]
        std::vector<std::vector<Candidate>> candidates(bands.size());
        for (int p = 0; p < options.passesPerRound; ++p)
            for (int g = 0; g < groups; ++g)
                for (int b = 0; b < count; ++b)
                {
                    const QzDetectorBand& band = bands[static_cast<std::size_t>(b)];
                    const std::vector<QzTriedDetector>& sofar = tried[static_cast<std::size_t>(b)];
                    const int index = p * groups + g;
                    Candidate c;
                    if (band.guard || (round == 0 && index == 0))
                        c = plainCandidate(band.fitted);
                    else if (round == 0 && index == 1)
                        c = typicalCandidate(band.fitted);
                    else if (exploring)
                        c = randomCandidate(band.fitted, band.guard);
                    else
                    {
                        // Mutants of the best four so far, the best most.
                        const std::size_t parents = std::min<std::size_t>(4, sofar.size());
                        const std::size_t parent = static_cast<std::size_t>(index) % (parents + 2);
                        c = mutate(sofar[parent < parents ? parent : 0].candidate,
                                   sigmas[static_cast<std::size_t>(b)], band.guard);
                    }
                    candidates[static_cast<std::size_t>(b)].push_back(c);
                    const int slot = g * count + b;
                    QzBandPlan plan =
                        planOf(band.fitted, c, crosstalk ? g + 1 : 0, band.guard, cancelling);
                    plan.note = fixedValues.noteValue[static_cast<std::size_t>(slot)];
                    plan.noteNumber = slot;
                    plan.bleedNote = band.note;
                    plans[static_cast<std::size_t>(p)][static_cast<std::size_t>(slot)] = plan;
                }
        std::vector<std::vector<QzPassNotes>> results;
        instances.run(&plans, train, layout, shifts, results);

        std::string status;
        for (int b = 0; b < count; ++b)
        {
            const QzDetectorBand& band = bands[static_cast<std::size_t>(b)];
            if (band.guard)
                continue;
            std::vector<QzTriedDetector>& sofar = tried[static_cast<std::size_t>(b)];
            for (int p = 0; p < options.passesPerRound; ++p)
                for (int g = 0; g < groups; ++g)
                {
                    QzFitScore score;
                    for (std::size_t r = 0; r < train.size(); ++r)
                    {
                        // The notes of the group's bands on this band's note.
                        merged.clear();
                        for (int o = 0; o < count; ++o)
                        {
                            const QzDetectorBand& other = bands[static_cast<std::size_t>(o)];
                            if (other.guard || other.note != band.note)
                                continue;
                            const std::vector<QzDetectedNote>& notes =
                                results[static_cast<std::size_t>(p)][r]
                                       [static_cast<std::size_t>(g * count + o)];
                            part.resize(merged.size() + notes.size());
                            std::merge(merged.begin(), merged.end(), notes.begin(), notes.end(),
                                       part.begin(),
                                       [](const QzDetectedNote& x, const QzDetectedNote& y)
                                       { return x.seconds < y.seconds; });
                            merged.swap(part);
                        }
                        score.add(merged, hitsOf(train[r], band.note), velocityWeight > 0.0);
                    }
                    const QzTriedDetector entry{score.value(velocityWeight), score.loose.fMeasure(),
                                                candidates[static_cast<std::size_t>(
                                                    b)][static_cast<std::size_t>(p * groups + g)]};
                    if (round == 0 && p == 0 && g == 0)
                        plainF[static_cast<std::size_t>(b)] = entry.looseF;
                    sofar.push_back(entry);
                }
            const double before = bestScores[static_cast<std::size_t>(b)];
            std::stable_sort(sofar.begin(), sofar.end(),
                             [](const QzTriedDetector& x, const QzTriedDetector& y)
                             { return x.score > y.score; });
            bestScores[static_cast<std::size_t>(b)] = sofar.front().score;
            double& sigma = sigmas[static_cast<std::size_t>(b)];
            if (!exploring)
                sigma = sofar.front().score > before ? std::min(0.3, sigma * 1.25)
                                                     : std::max(0.01, sigma * 0.8);
            if (sofar.size() > cKept)
                sofar.resize(cKept);
            char text[48];
            std::snprintf(text, sizeof(text), " %d: %.3f", band.note, sofar.front().looseF);
            status += text;
        }
        progress.show(static_cast<double>(round + 1) / std::max(1, rounds),
                      "detector " + std::to_string(round + 1) + "/" + std::to_string(rounds) +
                          " F at +-50 ms" + status);
    }
    std::vector<QzBandPlan> found;
    improvement.clear();
    for (int b = 0; b < count; ++b)
    {
        const QzDetectorBand& band = bands[static_cast<std::size_t>(b)];
        const std::vector<QzTriedDetector>& sofar = tried[static_cast<std::size_t>(b)];
        const Candidate c = band.guard ? plainCandidate(band.fitted) : sofar.front().candidate;
        found.push_back(planOf(band.fitted, c, crosstalk ? 1 : 0, band.guard, cancelling));
        if (!band.guard)
            improvement.push_back({plainF[static_cast<std::size_t>(b)], sofar.front().looseF});
    }
    return found;
}

#include "QzFitter.h"

#include "QzBandPlan.h"
#include "QzDetectorSearch.h"
#include "QzFitInstances.h"
#include "QzFitLayout.h"
#include "QzFitReport.h"
#include "QzFitSearch.h"
#include "QzLevelCalibration.h"
#include "QzNoteMatch.h"
#include "QzNoteOffsets.h"
#include "QzOutputFile.h"
#include "QzParameterValue.h"
#include "QzPluginHost.h"
#include "QzProgressBar.h"
#include "QzRecording.h"
#include "QzRunFiles.h"
#include "QzSessionConverter.h"
#include "QzSessionJudge.h"
#include "QzSettingsFile.h"
#include "QzToolError.h"
#include "QzVelocityLevel.h"
#include "QzVstFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

class QzFitter
{
public:
    QzFitter(const QzFitOptions& options, std::FILE* out, std::FILE* err)
        : options(options), out(out), err(err)
    {
    }

    void run()
    {
        const QzLevelTarget fitted = fittedLevel();
        for (const QzFitRecording& r : options.train)
            train.push_back(readRecording(r, options, err, fitted));
        for (const QzFitSession& session : options.sessions)
            addSessionTracks(session, fitted);
        storedLevel = fitted;
        if (!options.evaluate && options.levelMeasure == QzLevelMeasure::Hits)
            storedLevel = {medianLoudHitsDb(), QzLevelMeasure::Hits};
        for (const QzFitRecording& r : options.judge)
            judge.push_back(readRecording(r, options, err, storedLevel));

        setup.load(options.pluginPath);
        setup.getHost().setSampleRate(44100.0f);
        for (const std::vector<QzRecording>* set : {&train, &judge})
            for (const QzRecording& r : *set)
                if (!setup.getHost().acceptsSampleRate(r.sampleRate))
                    throw QzToolError("the plug-in cannot run at the rate of '" + r.audioPath +
                                      "' (" + std::to_string(std::lround(r.sampleRate)) +
                                      " Hz): it refuses that rate (resample the file)");
        layout = QzFitLayout::find(setup.getHost());
        if (!options.bankPath.empty())
            loadBank(setup.getHost());
        if (options.defaultBank && !options.quiet)
            std::fprintf(err,
                         "loaded the shipped drum bank %s (--no-bank for the plug-in's own "
                         "defaults)\n",
                         options.bankPath.c_str());
        selectProgram(setup.getHost());

        // The search runs in the program it fits, as the saved bank keeps
        // it: the settings it does not search (a band's re-arm, the attack
        // window) act on its candidates as they will on the result.
        instances.load(options.threads, options.pluginPath);
        for (std::size_t i = 0; i < instances.size(); ++i)
        {
            if (!options.bankPath.empty())
                loadBank(instances[i].getHost());
            selectProgram(instances[i].getHost());
        }

        shifts = options.shifts;
        if (options.evaluate && options.align)
            alignNotes();
        if (options.evaluate)
            evaluate();
        else
            fit();
        instances.unload();
        setup.getHost().unload();
    }

private:
    // The tracks of the fitted program: fitted on with the session's bleed
    // rejection, learned from converting the session with its programs once.
    // The level the recordings are fitted at: the reference level on the
    // windows, as every program is fitted; --evaluate judges a program at
    // the level stored beside its bank, as the converter has it hear a
    // recording.
    QzLevelTarget fittedLevel() const
    {
        QzLevelTarget target;
        if (!options.evaluate)
            return target;
        const QzBankCalibration stored = storedCalibration();
        const auto level = stored.levelsDb.find(options.program);
        if (level != stored.levelsDb.end() && !std::isnan(level->second))
            target = {level->second, stored.measureOf(options.program)};
        return target;
    }

    // What the offsets beside --bank keep, if there are any.
    QzBankCalibration storedCalibration() const
    {
        QzBankCalibration stored;
        std::string error;
        struct stat status;
        const std::string path = noteOffsetsPathOf(options.bankPath);
        if (options.bankPath.empty() || stat(path.c_str(), &status) != 0)
            return stored;
        if (!readNoteOffsets(path, stored, error))
            throw QzToolError(error);
        return stored;
    }

    // --level-on hits: the level the loudest hits of the recordings fitted
    // on reach as the program hears them (their median), at which the
    // converter has it hear every recording's loudest hits.
    double medianLoudHitsDb() const
    {
        std::vector<double> levels;
        for (const QzRecording& r : train)
            if (r.loudHitsDb > -HUGE_VAL)
                levels.push_back(r.loudHitsDb);
        if (levels.empty())
            return QzLevelCalibration::cReferenceLevelDb;
        std::sort(levels.begin(), levels.end());
        const std::size_t n = levels.size();
        return n % 2 == 1 ? levels[n / 2] : 0.5 * (levels[n / 2 - 1] + levels[n / 2]);
    }

    void addSessionTracks(const QzFitSession& session, const QzLevelTarget& fitted)
    {
        const std::shared_ptr<const QzSessionBleed> bleed =
            options.bleedRejection ? convertSessionForBleed(sessionConvertOptions(options, session))
                                   : nullptr;
        for (std::size_t t = 0; t < session.tracks.size(); ++t)
        {
            if (session.tracks[t].program != std::to_string(options.program))
                continue;
            train.push_back(readRecording({session.tracks[t].audioPath, session.truthPath}, options,
                                          err, fitted));
            if (bleed)
                train.back().bleed = [bleed, t](int note, const std::vector<double>& seconds)
                { return bleed->keeps(t, note, seconds); };
        }
    }

    void loadBank(QzPluginHost& host)
    {
        const bool first = !bankLoaded;
        bank = QzSettingsFile::loadBank(host, options.bankPath);
        bankLoaded = true;
        bankCurrentProgram = bank.currentProgram;
        const std::string note = QzSettingsFile::programCountNote(bank, host, options.bankPath);
        if (first && !note.empty() && !options.quiet)
            std::fprintf(err, "%s\n", qzPrintable(note).c_str());
    }

    void selectProgram(QzPluginHost& host)
    {
        if (options.program >= host.getNumPrograms())
            throw QzToolError("program " + std::to_string(options.program) +
                              " does not exist: the plug-in has programs 0 to " +
                              std::to_string(host.getNumPrograms() - 1));
        if (bankLoaded)
            QzSettingsFile::requireBankProgram(bank, host, options.bankPath, options.program);
        host.setProgram(options.program);
    }

    // The normalised value at which the parameter shows real, found from
    // the plug-in's own texts.
    float normalisedFor(VstInt32 index, double real)
    {
        QzPluginHost& host = setup.getHost();
        const float before = host.getParameter(index);
        const QzTextAtValue textAt = [&](float n)
        {
            host.setParameter(index, n);
            return host.getParameterDisplay(index);
        };
        float normalised = 0.0f;
        std::string error;
        const bool found =
            findNormalisedForReal(textAt, real, host.getParameterLabel(index), normalised, error);
        host.setParameter(index, before);
        if (!found)
            throw QzToolError(host.getParameterName(index) + ": " + error);
        return normalised;
    }

    // The normalised value at which the parameter shows text.
    float normalisedForText(VstInt32 index, const std::string& text)
    {
        QzPluginHost& host = setup.getHost();
        const float before = host.getParameter(index);
        const QzTextAtValue textAt = [&](float n)
        {
            host.setParameter(index, n);
            return host.getParameterDisplay(index);
        };
        float normalised = 0.0f;
        std::string error;
        const bool found = findNormalisedForText(textAt, text, normalised, error);
        host.setParameter(index, before);
        if (!found)
            throw QzToolError(host.getParameterName(index) + ": " + error);
        return normalised;
    }

    // A time in seconds for a setting in seconds or milliseconds (its
    // unit label); 0 is the setting's lowest value exactly, which is off for
    // the settings in milliseconds.
    float normalisedForTime(VstInt32 index, double seconds)
    {
        if (seconds <= 0.0)
            return 0.0f;
        const bool milliseconds = setup.getHost().getParameterLabel(index) == "ms";
        return normalisedFor(index, milliseconds ? 1000.0 * seconds : seconds);
    }

    // Reads the number out of the parameter's displayed text, so it is only as exact as the
    // plug-in shows it.
    double realOf(VstInt32 index)
    {
        double number = 0.0;
        int decimals = 0;
        parseDisplayNumber(setup.getHost().getParameterDisplay(index), number, decimals);
        return number;
    }

    // The program's bands that send notes: band index by note.
    std::map<int, int> programBands()
    {
        QzPluginHost& host = setup.getHost();
        std::map<int, int> bands;
        for (int b = 0; b < cBands; ++b)
            if (host.getParameter(layout.band[kBandState][b]) > 0.5f &&
                host.getParameter(layout.band[kMidiState][b]) > 0.5f)
                bands.emplace(static_cast<int>(realOf(layout.band[kNote][b])), b);
        // When two bands send the same note, emplace keeps the first, so the lowest band index
        // stands for the note.
        return bands;
    }

    void prepareFixedValues()
    {
        const VstInt32 noteIndex = layout.band[kNote][0];
        for (int n = 0; n < cMidiNotes; ++n)
            fixedValues.noteValue[static_cast<std::size_t>(n)] = normalisedFor(noteIndex, n);
        fixedValues.channel = normalisedFor(layout.band[kChannel][0], options.channel);
        fixedValues.neutralRatio = normalisedFor(layout.band[kRatio][0], 1.0);
        fixedValues.neutralCompanderThreshold =
            normalisedFor(layout.band[kCompanderThreshold][0], 0.0);
        fixedValues.neutralCompanderGain = normalisedFor(layout.band[kCompanderGain][0], 0.0);
    }

    // Each note's bands are fitted in stages: stage k fits the k-th band of
    // every note that has more than k, with the bands of the earlier stages
    // fixed; a candidate is scored by the union of its notes and those of
    // its note's fixed bands, as the plug-in sends them (a hit that two bands
    // catch gives two notes, the second of them false).
    void fit()
    {
        const std::vector<int>& bandNotes = options.notes;
        std::vector<int> notes; // each note once, in the order first given
        for (int note : bandNotes)
            if (std::find(notes.begin(), notes.end(), note) == notes.end())
                notes.push_back(note);
        std::vector<int> truthNotes = notes;
        truthNotes.insert(truthNotes.end(), options.guards.begin(), options.guards.end());
        for (std::size_t i = 0; i < truthNotes.size(); ++i)
        {
            const int note = truthNotes[i];
            bool any = false;
            for (const QzRecording& r : train)
                any = any || !hitsOf(r, note).empty();
            if (!any)
                throw QzToolError((i < notes.size() ? "--note " : "--guard ") +
                                  std::to_string(note) +
                                  ": no ground truth of the recordings to fit on lists a hit of "
                                  "note " +
                                  std::to_string(note));
        }
        if (options.searchesDetector())
            requiredIndex(layout.hasDetector() ? 0 : -1,
                          "--retrigger, --rearm, --crosstalk and --guard");
        prepareFixedValues();
        // The offsets beside the bank the fit starts from, read before the
        // search so that a file that cannot be used stops it early.
        struct stat status;
        std::string error;
        if (!options.saveBankPath.empty() && !options.bankPath.empty() &&
            stat(noteOffsetsPathOf(options.bankPath).c_str(), &status) == 0 &&
            !readNoteOffsets(noteOffsetsPathOf(options.bankPath), startOffsets, error))
            throw QzToolError(error);
        // The outputs' temporary files are made before the search, so that
        // one that cannot be written stops the fit before it begins.
        if (!options.savePresetPath.empty())
            presetOutput.create(options.savePresetPath);
        if (!options.saveBankPath.empty())
            bankOutput.create(options.saveBankPath);
        // A bank that goes to a pipe or device has no folder for offsets.
        if (bankOutput.isOpen() && !bankOutput.isDirect())
            offsetsOutput.create(noteOffsetsPathOf(options.saveBankPath));

        // The program's own band for a note, if it has one, is where the
        // search of the note's first band starts.
        const std::map<int, int> existing = programBands();
        // Velocities count only when every recording's truth has them.
        velocityWeight = options.velocityWeight;
        for (const QzRecording& r : train)
            if (!r.truth.hasVelocity)
                velocityWeight = 0.0;
        std::vector<std::vector<int>> stages; // band indices of each stage
        for (std::size_t b = 0; b < bandNotes.size(); ++b)
        {
            const std::size_t stage = static_cast<std::size_t>(
                std::count(bandNotes.begin(), bandNotes.begin() + b, bandNotes[b]));
            if (stages.size() <= stage)
                stages.resize(stage + 1);
            stages[stage].push_back(static_cast<int>(b));
        }
        const int rounds = options.exploreRounds + options.refineRounds;
        QzProgressBar progress(!options.quiet && isatty(fileno(err)) != 0, err);
        QzFitSearch searcher(options, train, instances, layout, shifts, fixedValues,
                             velocityWeight);
        // The search measures velocities as the program will, and places
        // the notes as it will.
        setScanTime(setup.getHost().getParameter(layout.scanTime));
        if (options.attackWindow >= 0.0)
            setEverywhere(requiredIndex(layout.attackWindow, "--attack-window"),
                          normalisedForTime(layout.attackWindow, options.attackWindow));
        else if (layout.attackWindow >= 0)
            setEverywhere(layout.attackWindow, setup.getHost().getParameter(layout.attackWindow));
        if (layout.velocityAttackTime >= 0)
            setEverywhere(layout.velocityAttackTime,
                          setup.getHost().getParameter(layout.velocityAttackTime));
        const int totalRounds =
            rounds * static_cast<int>(stages.size()) +
            (options.guards.empty() ? 0 : options.exploreRounds + options.guardRounds);
        const auto start = std::chrono::steady_clock::now();
        // The bands fitted so far, on their own notes, neutral companders.
        QzPassPlan fixed;
        for (std::size_t stage = 0; stage < stages.size(); ++stage)
        {
            std::vector<std::vector<QzPassNotes>> base;
            if (stage > 0)
            {
                std::vector<QzPassPlan> plans(1, fixed);
                instances.run(&plans, train, layout, shifts, base);
            }
            std::vector<int> stageNotes;
            std::vector<const QzCandidate*> starts;
            std::vector<QzCandidate> owns(stages[stage].size());
            for (std::size_t c = 0; c < stages[stage].size(); ++c)
            {
                const int note = bandNotes[static_cast<std::size_t>(stages[stage][c])];
                stageNotes.push_back(note);
                const auto own = existing.find(note);
                starts.push_back(nullptr);
                if (stage == 0 && own != existing.end())
                {
                    for (int k = 0; k < cSearched; ++k)
                        owns[c][static_cast<std::size_t>(k)] =
                            setup.getHost().getParameter(layout.band[k][own->second]);
                    starts[c] = &owns[c];
                }
            }
            const std::vector<QzCandidate> found =
                searcher.search(stageNotes, starts, base.empty() ? nullptr : &base[0], progress,
                                static_cast<int>(stage) * rounds, totalRounds);
            for (std::size_t c = 0; c < found.size(); ++c)
                fixed[static_cast<std::size_t>(stages[stage][c])] =
                    fixedValues.bandPlan(found[c], stageNotes[c]);
        }
        if (!options.guards.empty())
        {
            // The guards after the program's own bands, which so come out
            // as they would without them.
            const std::vector<QzCandidate> found = searcher.search(
                options.guards, std::vector<const QzCandidate*>(options.guards.size(), nullptr),
                nullptr, progress, static_cast<int>(stages.size()) * rounds, totalRounds,
                options.exploreRounds, options.guardRounds);
            for (std::size_t g = 0; g < found.size(); ++g)
            {
                QzBandPlan& guard = fixed[bandNotes.size() + g];
                guard = fixedValues.bandPlan(found[g], options.guards[g]);
                guard.midi = false;
            }
        }
        progress.finish();
        const double searchSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::size_t searchPasses = instances.getPassesRun();
        const double searchAudioSeconds = instances.getAudioSecondsRun();

        if (!options.scanTimes.empty())
            chooseScanTime(fixed, notes);
        if (!options.velocityAttackTimes.empty())
            chooseVelocitySetting(
                fixed, notes, requiredIndex(layout.velocityAttackTime, "--velocity-attack-times"),
                options.velocityAttackTimes, "velocity attack time");

        if (options.searchesDetector())
            searchDetector(fixed);

        // Each band's compander is fitted to its own notes: one pass with
        // every band on a note of its own.
        QzPassPlan apart = fixed;
        for (std::size_t b = 0; b < bandNotes.size(); ++b)
            apart[b].note = fixedValues.noteValue[b];
        std::vector<QzPassPlan> plans(1, apart);
        std::vector<std::vector<QzPassNotes>> results;
        instances.run(&plans, train, layout, shifts, results);
        for (std::size_t b = 0; b < bandNotes.size(); ++b)
            fitCompander(fixed[b], static_cast<int>(b), bandNotes[b], results[0]);
        if (options.velocityLevel && options.levelCalibration)
            findVelocityLevels(fixed, notes);

        offsets = reportMatches(out, &fixed, notes, train, judge, instances, layout, shifts,
                                &offsetsAtTriggers, velocityLevels);
        std::vector<int> allBands = bandNotes;
        allBands.insert(allBands.end(), options.guards.begin(), options.guards.end());
        reportSettings(out, setup.getHost(), layout, fixed, allBands, offsets);
        reportSpeed(out, searchPasses, searchAudioSeconds, searchSeconds, instances.size());
        // The preset, the bank and the offsets beside it appear together or
        // not at all.
        writeProgram(fixed);
        writeOffsets(notes);
        QzOutputFile::commitAll({&presetOutput, &bankOutput, &offsetsOutput});
    }

    // The second stage: the detector extensions of the fitted bands and
    // guards, on top of their fitted settings.
    void searchDetector(QzPassPlan& fixed)
    {
        std::vector<QzDetectorBand> bands;
        const std::size_t count = options.notes.size() + options.guards.size();
        for (std::size_t b = 0; b < count; ++b)
        {
            const bool guard = b >= options.notes.size();
            bands.push_back({fixed[b],
                             guard ? options.guards[b - options.notes.size()] : options.notes[b],
                             guard});
        }
        QzProgressBar progress(!options.quiet && isatty(fileno(err)) != 0, err);
        QzDetectorSearch searcher(
            options, train, instances, layout, shifts, fixedValues, velocityWeight,
            [this](VstInt32 index, double real, bool asText)
            {
                return asText ? normalisedForText(index, std::to_string(std::lround(real)))
                              : normalisedFor(index, real);
            });
        const std::vector<QzBandPlan> found = searcher.search(bands, progress);
        progress.finish();
        std::string line = "detector search, F at +-50 ms on the fitted recordings:";
        std::size_t shown = 0;
        for (std::size_t b = 0; b < count; ++b)
        {
            fixed[b] = found[b];
            if (bands[b].guard)
                continue;
            const std::pair<double, double>& f = searcher.getImprovement()[shown++];
            char text[64];
            std::snprintf(text, sizeof(text), "%s band %zu note %d %.3f -> %.3f",
                          shown == 1 ? "" : ",", b + 1, bands[b].note, f.first, f.second);
            line += text;
        }
        std::fprintf(out, "%s\n", line.c_str());
    }

    void setScanTime(float normalised) { setEverywhere(layout.scanTime, normalised); }

    // One setting of the whole program, in every instance and the program.
    void setEverywhere(VstInt32 index, float normalised)
    {
        for (std::size_t i = 0; i < instances.size(); ++i)
            instances[i].getHost().setParameter(index, normalised);
        setup.getHost().setParameter(index, normalised);
    }

    // The index of a setting an option needs; a plug-in without it is
    // refused with the option's name.
    static VstInt32 requiredIndex(VstInt32 index, const char* option)
    {
        if (index < 0)
            throw QzToolError(std::string(option) + ": the plug-in has no such setting");
        return index;
    }

    // Like the scan time: of the values listed, the one whose velocities
    // correlate best with the true ones, summed over the notes (the first
    // of equals).
    void chooseVelocitySetting(const QzPassPlan& plan, const std::vector<int>& notes,
                               VstInt32 index, const std::vector<double>& values, const char* title)
    {
        std::vector<QzPassPlan> plans(1, plan);
        double bestScore = 0.0;
        float best = 0.0f;
        std::string line = std::string(title) + ":";
        for (std::size_t t = 0; t < values.size(); ++t)
        {
            const float value = normalisedForTime(index, values[t]);
            setEverywhere(index, value);
            std::vector<std::vector<QzPassNotes>> results;
            instances.run(&plans, train, layout, shifts, results);
            double sum = 0.0;
            for (int note : notes)
                sum += velocityCorrelation(results[0], note);
            char text[64];
            std::snprintf(text, sizeof(text), "%s%.0f ms r %.3f", t == 0 ? " " : ", ",
                          1000.0 * values[t], sum / notes.size());
            line += text;
            if (t == 0 || sum > bestScore)
            {
                bestScore = sum;
                best = value;
            }
        }
        setEverywhere(index, best);
        std::fprintf(out, "%s; kept %s %s\n", line.c_str(),
                     setup.getHost().getParameterDisplay(index).c_str(),
                     setup.getHost().getParameterLabel(index).c_str());
    }

    double velocityCorrelation(const std::vector<QzPassNotes>& results, int note) const
    {
        std::vector<std::pair<double, double>> velocities;
        for (std::size_t r = 0; r < train.size(); ++r)
        {
            const QzMatchResult m = matchNotes(results[r][static_cast<std::size_t>(note)],
                                               hitsOf(train[r], note), cLooseTolerance);
            velocities.insert(velocities.end(), m.velocities.begin(), m.velocities.end());
        }
        return correlation(velocities);
    }

    // The scan time changes only the velocities: of those listed, the one
    // whose velocities correlate best with the true ones, summed over the
    // notes, is kept (the first of equals).
    void chooseScanTime(const QzPassPlan& plan, const std::vector<int>& notes)
    {
        std::vector<QzPassPlan> plans(1, plan);
        double bestScore = 0.0;
        float best = 0.0f;
        std::string line = "velocity scan time:";
        for (std::size_t t = 0; t < options.scanTimes.size(); ++t)
        {
            const float value = normalisedFor(layout.scanTime, options.scanTimes[t]);
            setScanTime(value);
            std::vector<std::vector<QzPassNotes>> results;
            instances.run(&plans, train, layout, shifts, results);
            double sum = 0.0;
            for (int note : notes)
            {
                std::vector<std::pair<double, double>> velocities;
                for (std::size_t r = 0; r < train.size(); ++r)
                {
                    const QzMatchResult m =
                        matchNotes(results[0][r][static_cast<std::size_t>(note)],
                                   hitsOf(train[r], note), cLooseTolerance);
                    velocities.insert(velocities.end(), m.velocities.begin(), m.velocities.end());
                }
                sum += correlation(velocities);
            }
            char text[64];
            std::snprintf(text, sizeof(text), "%s%.0f ms r %.3f", t == 0 ? " " : ", ",
                          1000.0 * options.scanTimes[t], sum / notes.size());
            line += text;
            if (t == 0 || sum > bestScore)
            {
                bestScore = sum;
                best = value;
            }
        }
        setScanTime(best);
        std::fprintf(out, "%s; kept %s s\n", line.c_str(),
                     setup.getHost().getParameterDisplay(layout.scanTime).c_str());
    }

    // The offsets file beside the written bank: those beside the bank the
    // fit started from, with the fitted program's own in place of its old.
    void writeOffsets(const std::vector<int>& notes)
    {
        if (!offsetsOutput.isOpen())
            return;
        QzBankCalibration all = startOffsets;
        std::map<int, double>& program = all.offsets[options.program];
        program.clear();
        all.attackOffsets.erase(options.program);
        for (int note : notes)
        {
            program[note] = offsetsAtTriggers[note] / 1000.0;
            if (options.attack)
                all.attackOffsets[options.program][note] = offsets[note] / 1000.0;
        }
        all.velocityLevels.erase(options.program);
        if (!velocityLevels.empty())
            all.velocityLevels[options.program] = velocityLevels;
        all.levelsDb[options.program] = options.levelCalibration ? storedLevel.db : NAN;
        all.levelMeasures.erase(options.program);
        if (options.levelCalibration && storedLevel.measure != QzLevelMeasure::Windows)
            all.levelMeasures[options.program] = storedLevel.measure;
        const std::string text = formatNoteOffsets(all);
        offsetsOutput.write(std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // --evaluate --align: the program's stored offsets, as shifts for the
    // notes --shift leaves alone.
    void alignNotes()
    {
        QzBankCalibration all;
        std::string error;
        if (!readNoteOffsets(noteOffsetsPathOf(options.bankPath), all, error))
            throw QzToolError("--align: " + error);
        if (!addAligningShifts(options.attack ? all.attackOffsets : all.offsets, options.program,
                               shifts))
            throw QzToolError("--align: " + noteOffsetsPathOf(options.bankPath) +
                              " has no offsets for program " + std::to_string(options.program));
    }

    // --velocity-level: each note's velocity level, the median of the
    // levels of its velocities in the fitted recordings as the fitted
    // program sends them (in tenths, as the offsets file keeps it).
    void findVelocityLevels(const QzPassPlan& plan, const std::vector<int>& notes)
    {
        for (const QzRecording& r : train)
            if (!r.truth.hasVelocity)
                return;
        std::vector<QzPassPlan> plans(1, plan);
        std::vector<std::vector<QzPassNotes>> results;
        instances.run(&plans, train, layout, shifts, results);
        for (int note : notes)
        {
            std::vector<double> medians;
            for (const QzPassNotes& recording : results[0])
            {
                std::vector<int> velocities;
                for (const QzDetectedNote& n : recording[static_cast<std::size_t>(note)])
                    velocities.push_back(n.velocity);
                if (velocities.size() >= QzVelocityLevel::cMinimumNotes)
                    medians.push_back(QzVelocityLevel::levelOf(velocities));
            }
            if (!medians.empty())
                velocityLevels[note] = std::round(10.0 * median(medians)) / 10.0;
        }
    }

    // Velocities: a straight line from the measured to the true ones, which
    // the compander draws with threshold 0 (out = in / ratio + gain). With
    // --velocity-level the measured velocities of each recording are first
    // brought to one level, as the converter will bring them, so that the
    // line is drawn through the spread within the recordings.
    void fitCompander(QzBandPlan& plan, int bandNote, int note,
                      const std::vector<QzPassNotes>& results)
    {
        std::vector<QzPassNotes> measured(results);
        if (options.velocityLevel && options.levelCalibration)
        {
            std::vector<double> medians;
            for (const QzPassNotes& recording : results)
            {
                std::vector<int> velocities;
                for (const QzDetectedNote& n : recording[static_cast<std::size_t>(bandNote)])
                    velocities.push_back(n.velocity);
                if (velocities.size() >= QzVelocityLevel::cMinimumNotes)
                    medians.push_back(QzVelocityLevel::levelOf(velocities));
            }
            if (!medians.empty())
                levelVelocities(measured, {{bandNote, median(medians)}});
        }
        std::vector<std::pair<double, double>> pairs;
        bool velocities = true;
        for (std::size_t r = 0; r < train.size(); ++r)
        {
            velocities = velocities && train[r].truth.hasVelocity;
            const QzMatchResult m = matchNotes(measured[r][static_cast<std::size_t>(bandNote)],
                                               hitsOf(train[r], note), cLooseTolerance);
            pairs.insert(pairs.end(), m.velocities.begin(), m.velocities.end());
        }
        if (!velocities || pairs.size() < 2)
            return;
        double mt = 0, md = 0;
        for (const auto& p : pairs)
        {
            mt += p.first;
            md += p.second;
        }
        mt /= pairs.size();
        md /= pairs.size();
        double sdd = 0, sdt = 0;
        for (const auto& p : pairs)
        {
            sdd += (p.second - md) * (p.second - md);
            sdt += (p.second - md) * (p.first - mt);
        }
        if (sdd <= 0.0 || sdt <= 0.0)
            return;
        const double slope = std::min(8.0, std::max(0.125, sdt / sdd));
        const double ratio = std::min(8.0, std::max(0.125, 1.0 / slope));
        const double gain = std::min(400.0, std::max(-400.0, std::round(mt - md / ratio)));
        plan.ratio = normalisedFor(layout.band[kRatio][0], ratio);
        plan.companderGain = normalisedFor(layout.band[kCompanderGain][0], gain);
    }

    // The ring notes of the program's bands that judge their hits' ring,
    // each by the band that sends it, added to bands where no band sends
    // that note itself.
    void addRingNotes(std::map<int, int>& bands)
    {
        QzPluginHost& host = setup.getHost();
        std::map<std::string, VstInt32> indices;
        for (VstInt32 i = 0; i < host.getNumParams(); ++i)
            indices[host.getParameterName(i)] = i;
        const std::map<int, int> sending = bands;
        for (const auto& note : sending)
        {
            const std::string b = std::to_string(note.second + 1);
            const auto time = indices.find("Ring" + b + "Time");
            const auto ring = indices.find("Ring" + b + "Note");
            if (time == indices.end() || ring == indices.end() || !(realOf(time->second) > 0.0))
                continue;
            const double ringNote = realOf(ring->second);
            if (ringNote >= 0.0 && ringNote <= 127.0)
                bands.emplace(static_cast<int>(ringNote), note.second);
        }
    }

    void evaluate()
    {
        std::map<int, int> bands = programBands();
        addRingNotes(bands);
        std::vector<int> notes = options.notes;
        if (notes.empty())
            for (const auto& b : bands)
                notes.push_back(b.first);
        for (int note : notes)
            if (bands.find(note) == bands.end())
                throw QzToolError("note " + std::to_string(note) + ": no band of program " +
                                  std::to_string(options.program) +
                                  " plays it (its bands that are on play " + describeNotes(bands) +
                                  ")");
        // The program's velocities as the converter gives them, at its level.
        if (options.levelCalibration && !std::isnan(storedLevel.db))
            velocityLevels = storedCalibration().velocityLevels[options.program];
        offsets = reportMatches(out, nullptr, notes, train, judge, instances, layout, shifts,
                                &offsetsAtTriggers, velocityLevels);
    }

    static std::string describeNotes(const std::map<int, int>& bands)
    {
        if (bands.empty())
            return "no notes";
        std::string text;
        for (const auto& b : bands)
            text += (text.empty() ? "" : ", ") + std::to_string(b.first);
        return "notes " + text;
    }

    // The fitted bands, the others off, into the program, which is then
    // written as a program file and in its bank.
    void writeProgram(const QzPassPlan& best)
    {
        QzPluginHost& host = setup.getHost();
        writeBandPlan(host, layout, best, QzPlanAudio::Mixed);
        if (!options.programName.empty())
            host.setProgramName(options.programName);

        if (!options.savePresetPath.empty())
            presetOutput.write(QzVstFile::encodeProgram(QzSettingsFile::readProgram(host)));
        if (!options.saveBankPath.empty())
        {
            // The bank loads with the program that was current in the bank
            // it started from, or with the first.
            host.setProgram(bankCurrentProgram >= 0 && bankCurrentProgram < host.getNumPrograms()
                                ? bankCurrentProgram
                                : 0);
            bankOutput.write(QzVstFile::encodeBank(QzSettingsFile::readBank(host)));
        }
    }

    const QzFitOptions& options;
    std::FILE* out;
    std::FILE* err;
    std::vector<QzRecording> train, judge;
    QzFitInstance setup;
    QzFitInstancePool instances;
    QzFitLayout layout = {};
    VstInt32 bankCurrentProgram = -1;
    QzFixedValues fixedValues;
    std::map<int, double> offsets; // ms, by note, of the fitted notes
    // ms, by note, of the fitted notes at the triggers (the same as offsets
    // with --no-attack).
    std::map<int, double> offsetsAtTriggers;
    std::map<int, double> shifts;   // seconds added to the notes' times
    QzBankCalibration startOffsets; // beside --bank, kept for the other programs
    double velocityWeight = 0.0;    // of the fit's score
    QzOutputFile presetOutput, bankOutput, offsetsOutput;
    QzVstFile::Bank bank; // --bank, once loaded
    bool bankLoaded = false;
    // The fitted program's level as stored beside the bank it writes, at
    // which the held-out recordings are judged.
    QzLevelTarget storedLevel;
    // By note: the velocity levels fitted (--velocity-level) or, with
    // --evaluate, stored beside the bank.
    std::map<int, double> velocityLevels;
};

} // namespace

void checkFitFiles(const QzFitOptions& options)
{
    QzRunFiles files;
    for (const QzFitRecording& r : options.train)
    {
        files.addInput(r.audioPath, "the recording");
        files.addInput(r.truthPath, "the ground truth");
    }
    for (const QzFitRecording& r : options.judge)
    {
        files.addInput(r.audioPath, "--judge's recording");
        files.addInput(r.truthPath, "--judge's ground truth");
    }
    for (const QzFitSession& session : options.sessions)
    {
        for (const QzFitTrack& track : session.tracks)
            files.addInput(track.audioPath, "--track");
        files.addInput(session.truthPath, "the session's ground truth");
    }
    files.addInput(options.bankPath, "--bank");
    if (!options.bankPath.empty())
        files.addInput(noteOffsetsPathOf(options.bankPath), "the offsets beside the bank");
    files.addOutput(options.saveBankPath, "--save-bank", "--bank");
    if (!options.saveBankPath.empty())
        files.addOutput(noteOffsetsPathOf(options.saveBankPath), "the offsets beside --save-bank",
                        "the offsets beside the bank");
    files.addOutput(options.savePresetPath, "--save-preset");
    files.check();
}

int runFitter(const QzFitOptions& options, std::FILE* out, std::FILE* err)
{
    return qzRunTool("qztympora-fit", err,
                     [&]
                     {
                         checkFitFiles(options);
                         if (!options.sessions.empty() && options.evaluate)
                             judgeSession(options, out, err);
                         else
                             QzFitter(options, out, err).run();
                     });
}

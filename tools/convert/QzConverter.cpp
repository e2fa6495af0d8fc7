#include "QzConverter.h"
#include "QzTrackConversion.h"

#include "QzAudioReader.h"
#include "QzAudioWriter.h"
#include "QzConversionSummary.h"
#include "QzConverterSettings.h"
#include "QzInputFeed.h"
#include "QzLaneMerge.h"
#include "QzLevelCalibration.h"
#include "QzMidiFileWriter.h"
#include "QzNoteBands.h"
#include "QzNoteOffsets.h"
#include "QzNoteStream.h"
#include "QzOnsetRefiner.h"
#include "QzOutputFile.h"
#include "QzPluginHost.h"
#include "QzProgressBar.h"
#include "QzSettingsFile.h"
#include "QzSilentBands.h"
#include "QzToolError.h"
#include "QzWorkerGroup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr float cDefaultSampleRate = 44100.0f;
// Bands that pay for an instance of their own when converting in parallel.
constexpr int cBandsPerLane = 8;
// Frames read from the input at a time (rounded down to whole blocks).
constexpr long cStretchFrames = 32768;
// The most a pipe's audio is held in memory to measure its level: an hour
// of stereo at 48 kHz (1.4 GB).
constexpr std::int64_t cMaxRememberedFrames = std::int64_t(3600) * 48000;

// ": reason" of a failed system call, empty when it gave none.
std::string reasonOf(int error)
{
    return error != 0 ? std::string(": ") + std::strerror(error) : std::string();
}

// "songs/take1.wav" gives "take1.wav"; a path without a slash comes back whole.
std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The MIDI track is named after the recording, as a host names a track
// after the file dropped on it: its file name without the extension.
std::string trackNameOf(const std::string& input)
{
    const std::string name = baseName(input);
    const std::string::size_type dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

class QzConverter
{
public:
    QzConverter(const QzConvertOptions& options, std::FILE* out, std::FILE* err,
                QzTrackConversion* track = nullptr,
                std::atomic<std::int64_t>* framesCounted = nullptr)
        : options(options), out(out), err(err), shifts(options.shifts), track(track),
          framesCounted(framesCounted)
    {
    }

    void run()
    {
        // A session checks all its tracks' files at once.
        if (track == nullptr)
            checkConverterFiles(options);
        QzAudioReader reader;
        std::string error;
        if (!options.input.empty() && !reader.open(options.input, error))
            throw QzToolError(error);
        if (!options.quiet && !reader.truncationWarning().empty())
            std::fprintf(err, "warning: %s\n", qzPrintable(reader.truncationWarning()).c_str());

        if (options.pluginPath.empty())
            throw QzToolError("cannot tell where this program lies, so not where the plug-in "
                              "is: give --plugin PATH");
        if (!host.load(options.pluginPath, error))
            throw QzToolError(error);
        const float sampleRate =
            options.input.empty() ? cDefaultSampleRate : static_cast<float>(reader.getSampleRate());
        // A rate the plug-in refuses fails before anything is loaded.
        if (!options.input.empty())
            requireRate(sampleRate);
        host.setSampleRate(cDefaultSampleRate);
        host.setBlockSize(options.blockSize);

        settings.apply();
        if (options.align)
            alignNotes();
        // The file's rate after the settings, as a host changes the rate of a
        // set-up plug-in: the plug-in then lowers the cutoffs above half the
        // new rate.
        if (!options.input.empty())
        {
            host.setSampleRate(sampleRate);
            settings.warnLoweredCutoffs(sampleRate);
        }
        if (options.listPrograms)
            settings.listPrograms(out);
        if (options.listParameters)
            settings.listParameters(out);
        if (!options.saveBankPath.empty())
            saveBank();
        if (!options.savePresetPath.empty())
            savePreset();
        if (!options.input.empty())
            convert(reader, sampleRate);
        if (silentBands)
            silentBands->report([this](int note) { return noteStream.notesOf(note); }, reader,
                                inputGain, options.pluginPath, err);
        extraHosts.clear();
        host.unload();

        QzOutputFile::commitAll(
            {&midiOutput, &csvOutput, &audioOutput, &bankOutput, &presetOutput});
        if (!options.input.empty() && track == nullptr)
            qzPrintConversionSummary(options, noteStream, audioSeconds, elapsedSeconds, tempoText(),
                                     out, err);
    }

private:
    // The current program's offsets from beside the bank, as shifts: those
    // of the notes on the attacks, or at the triggers with --no-attack.
    void alignNotes()
    {
        QzBankCalibration calibration;
        std::string error;
        const std::string path = noteOffsetsPathOf(options.bankPath);
        if (!readNoteOffsets(path, calibration, error))
            throw QzToolError("--align: " + error);
        const int program = host.getProgram();
        if (addAligningShifts(options.attack ? calibration.attackOffsets : calibration.offsets,
                              program, shifts) ||
            options.quiet)
            return;
        if (options.attack && calibration.offsets.count(program) != 0 &&
            !calibration.offsets.at(program).empty())
            std::fprintf(err,
                         "--align: %s has offsets for program %d only for notes at the "
                         "triggers (written before notes were moved onto the attacks): its "
                         "notes stay on the attacks (--no-attack --align for those offsets)\n",
                         path.c_str(), program);
        else
            std::fprintf(err, "--align: %s has no offsets for program %d: its notes stay\n",
                         path.c_str(), program);
    }

    // The level the current program was fitted at, from beside the bank,
    // and how it is measured; a program without one is taken to be fitted
    // at the reference level on the windows. NaN: fitted on recordings at
    // their own levels.
    struct QzFittingLevel
    {
        double db;
        QzLevelMeasure measure;
        std::map<int, double> velocityLevels;
    };

    QzFittingLevel fittingLevel()
    {
        const std::string path =
            options.bankPath.empty() ? std::string() : noteOffsetsPathOf(options.bankPath);
        QzBankCalibration calibration;
        std::string error;
        struct stat status;
        const bool present = !path.empty() && stat(path.c_str(), &status) == 0;
        if (present && !readNoteOffsets(path, calibration, error))
            throw QzToolError(error + " (--no-level converts without it)");
        const int program = host.getProgram();
        const auto level = calibration.levelsDb.find(program);
        if (level != calibration.levelsDb.end())
            return {level->second, calibration.measureOf(program),
                    calibration.velocityLevels[program]};
        if (reporting())
            std::fprintf(err,
                         "level: %s for program %d: assuming it was fitted at the "
                         "reference level %.1f dB\n",
                         path.empty() ? "no bank gives the fitting level"
                                      : (path + " gives no fitting level").c_str(),
                         program, QzLevelCalibration::cReferenceLevelDb);
        return {QzLevelCalibration::cReferenceLevelDb, QzLevelMeasure::Windows, {}};
    }

    // The settings report and the level's line: only when asked for.
    bool reporting() const { return options.verbose && !options.quiet; }

    // The first pass: the recording's level, and the gain that brings it to
    // the level the program was fitted at.
    void calibrateLevel(QzAudioReader& reader, float sampleRate)
    {
        if (!options.levelCalibration)
        {
            if (reporting())
                std::fprintf(err, "level: the recording as it is (--no-level)\n");
            return;
        }
        const QzFittingLevel fitted = fittingLevel();
        if (std::isnan(fitted.db))
        {
            if (reporting())
                std::fprintf(err,
                             "level: the recording as it is: program %d was fitted on "
                             "recordings at their own levels\n",
                             host.getProgram());
            return;
        }
        reader.prepareRewind(cMaxRememberedFrames);
        QzLevelCalibration meter(sampleRate);
        const int channels = reader.getChannels();
        std::vector<float> interleaved(static_cast<std::size_t>(cStretchFrames) * channels);
        std::vector<float> left(cStretchFrames), right(cStretchFrames);
        std::int64_t samples = 0, nonFinite = 0;
        std::string error;
        for (;;)
        {
            const long frames = reader.read(interleaved.data(), cStretchFrames, error);
            if (frames < 0)
                throw QzToolError("'" + options.input + "': " + error);
            if (frames == 0)
                break;
            for (long f = 0; f < frames; ++f)
            {
                left[static_cast<std::size_t>(f)] =
                    interleaved[static_cast<std::size_t>(f) * channels];
                right[static_cast<std::size_t>(f)] =
                    interleaved[static_cast<std::size_t>(f) * channels + (channels > 1 ? 1 : 0)];
                for (int c = 0; c < std::min(channels, 2); ++c)
                    nonFinite += std::isfinite(interleaved[static_cast<std::size_t>(f) * channels +
                                                           static_cast<std::size_t>(c)])
                                     ? 0
                                     : 1;
            }
            samples += frames * std::min(channels, 2);
            meter.add(left.data(), right.data(), frames);
        }
        if (!reader.rewind(error))
            throw QzToolError("'" + options.input + "': " + error + " (--no-level reads it once)");
        if (!meter.heardSound(fitted.measure))
        {
            if (!options.quiet)
                std::fprintf(err, nonFinite == 0 ? "level: the recording is silent: fed as it is\n"
                                  : nonFinite == samples
                                      ? "level: every sample of the recording is NaN or "
                                        "infinite: fed as silence\n"
                                      : "level: the recording is silent but for samples that "
                                        "are NaN or infinite: fed as it is, those as silence\n");
            return;
        }
        levelGainDb = meter.gainDbFor(fitted.db, fitted.measure);
        inputGain = qzGainFactor(levelGainDb);
        if (options.velocityLevel)
            velocityLevels = fitted.velocityLevels;
        if (reporting())
            std::fprintf(err,
                         "level: the recording's %s at %.1f dB, %s %.1f dB to the %.1f dB "
                         "program %d was fitted at%s (--no-level to feed it as it is)\n",
                         fitted.measure == QzLevelMeasure::Hits ? "loudest hits" : "hits",
                         meter.getLevelDb(fitted.measure),
                         levelGainDb >= 0.0 ? "raised by" : "lowered by", std::fabs(levelGainDb),
                         fitted.db, host.getProgram(),
                         std::fabs(levelGainDb) >= QzLevelCalibration::cMaxGainDb
                             ? ", as far as the gain goes"
                             : "");
    }

    void requireRate(float rate)
    {
        if (!host.acceptsSampleRate(rate))
            throw QzToolError("the plug-in cannot run at the rate of '" + options.input + "' (" +
                              std::to_string(std::lround(rate)) +
                              " Hz): it refuses that rate (resample the file)");
    }

    void saveBank()
    {
        bankOutput.create(options.saveBankPath);
        bankOutput.write(QzVstFile::encodeBank(QzSettingsFile::readBank(host)));
    }

    void savePreset()
    {
        presetOutput.create(options.savePresetPath);
        presetOutput.write(QzVstFile::encodeProgram(QzSettingsFile::readProgram(host)));
    }

    // The instances that convert at once. Without audio output the bands
    // that send notes are shared out among several instances of the plug-in,
    // each running its share on a core of its own: a band's notes depend on
    // nothing but the input and its own and the global settings, and events
    // of one sample come in band order, so that taking the instances' events
    // in the order of their bands gives the events of one instance with all
    // bands. Bands that send no notes are switched off, as only the audio
    // output would show them. A program whose bands cancel each other's
    // crosstalk (guards among them) converts in one instance.
    void planLanes(float sampleRate)
    {
        lanes.assign(1, &host);
        if (!options.audioOutPath.empty() || options.threads == 1 || !host.programsAreChunks())
            return;
        std::vector<VstInt32> bandStates;
        std::vector<int> noteBands;
        for (int band = 1;; ++band)
        {
            const VstInt32 bandState =
                settings.findParameter("Band" + std::to_string(band) + "State");
            const VstInt32 midiState =
                settings.findParameter("MIDI" + std::to_string(band) + "State");
            if (bandState < 0 || midiState < 0)
                break;
            bandStates.push_back(bandState);
            const VstInt32 group =
                settings.findParameter("Crosstalk" + std::to_string(band) + "Group");
            if (group >= 0 && host.getParameter(bandState) >= 0.5f &&
                host.getParameter(group) > 0.0f)
                return;
            if (host.getParameter(bandState) >= 0.5f && host.getParameter(midiState) >= 0.5f)
                noteBands.push_back(band - 1);
        }
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        int count = options.threads > 0
                        ? options.threads
                        : std::min(cores, static_cast<int>(noteBands.size()) / cBandsPerLane);
        count = std::min(count, static_cast<int>(noteBands.size()));
        if (count <= 1)
            return;

        const std::uint8_t* data = nullptr;
        const VstInt32 size = host.getChunk(true, &data);
        if (size <= 0 || data == nullptr)
            return;
        const std::vector<std::uint8_t> chunk(data, data + size);
        std::vector<float> values(static_cast<std::size_t>(host.getNumParams()));
        for (VstInt32 i = 0; i < host.getNumParams(); ++i)
            values[static_cast<std::size_t>(i)] = host.getParameter(i);
        std::string error;
        for (int lane = 1; lane < count; ++lane)
        {
            auto instance = std::make_unique<QzPluginHost>();
            if (!instance->load(options.pluginPath, error))
                throw QzToolError(error);
            instance->setBlockSize(options.blockSize);
            // Settings, then the rate, in the order the first instance had
            // them. A copy that differs in anything would give other notes:
            // then one instance converts alone.
            bool same = instance->setChunk(true, chunk);
            instance->setSampleRate(sampleRate);
            same = same && instance->getNumParams() == host.getNumParams() &&
                   instance->getLatency() == host.getLatency();
            for (VstInt32 i = 0; same && i < host.getNumParams(); ++i)
                same = instance->getParameter(i) == values[static_cast<std::size_t>(i)];
            if (!same)
            {
                extraHosts.clear();
                return;
            }
            extraHosts.push_back(std::move(instance));
            lanes.push_back(extraHosts.back().get());
        }
        // Contiguous shares in band order, as even as they can be.
        std::vector<int> laneOfBand(bandStates.size(), -1);
        for (std::size_t i = 0; i < noteBands.size(); ++i)
            laneOfBand[static_cast<std::size_t>(noteBands[i])] =
                static_cast<int>(i * static_cast<std::size_t>(count) / noteBands.size());
        for (int lane = 0; lane < count; ++lane)
            for (std::size_t band = 0; band < bandStates.size(); ++band)
                if (laneOfBand[band] != lane)
                    lanes[static_cast<std::size_t>(lane)]->setParameter(bandStates[band], 0.0f);
    }

    // The outputs of one conversion while it runs. The MIDI writer seeks
    // back to patch the track length, which a pipe or device cannot: for
    // those, and for a session's track, the file is made in memory.
    struct QzRunOutputs
    {
        bool midiInMemory = false;
        std::ofstream midiFile;
        std::ostringstream midiMemory;
        std::unique_ptr<QzMidiFileWriter> midi;
        std::ofstream csvStream;
        QzAudioWriter audioWriter;
    };

    // What the instances fill and the merge reads, for every stretch.
    struct QzRunBuffers
    {
        std::vector<float> out0, out1;
        // Instances after the first make notes only: their audio is dropped.
        std::vector<std::vector<float>> dropped;
        std::vector<float> audioFrames;
        std::vector<std::vector<QzHostMidiEvent>> laneEvents;
        std::vector<QzHostMidiEvent> events;
    };

    void convert(QzAudioReader& reader, float sampleRate)
    {
        std::string error;
        int audioFormat = 0;
        if (!options.audioOutPath.empty() &&
            !QzAudioWriter::formatForName(options.audioOutPath, audioFormat, error))
            throw QzToolError(error);

        if (track != nullptr)
            describeTrack(sampleRate);
        QzRunOutputs outputs;
        openOutputs(outputs, audioFormat, reader.getSampleRate());

        calibrateLevel(reader, sampleRate);
        // The bands of the notes, read before they are shared out. A
        // plug-in that sends its notes on their attacks itself needs no
        // search after the fact.
        searchAttacks = options.attack && !qzSendsNotesOnAttacks(host);
        if (searchAttacks)
        {
            attackBands = qzNoteBands(host, sampleRate);
            ringWait = qzRingWaitFrames(host, sampleRate);
        }
        if (!options.quiet)
            silentBands = std::make_unique<QzSilentBands>(host, settings, sampleRate);
        planLanes(sampleRate);
        const std::int64_t inputFrames = runInstances(reader, sampleRate, outputs);
        audioSeconds = inputFrames / static_cast<double>(sampleRate);
        if (track == nullptr)
            finishOutputs(outputs);
    }

    void openOutputs(QzRunOutputs& outputs, int audioFormat, int recordingRate)
    {
        // A session's track is kept in memory, not written.
        if (track == nullptr)
            midiOutput.create(options.output);
        outputs.midiInMemory = track != nullptr || midiOutput.isDirect();
        if (!outputs.midiInMemory)
        {
            outputs.midiFile.open(midiOutput.getWritePath(), std::ios::binary | std::ios::trunc);
            if (!outputs.midiFile)
                throw QzToolError("cannot write '" + options.output + "'");
        }
        std::ostream& midiStream = outputs.midiInMemory
                                       ? static_cast<std::ostream&>(outputs.midiMemory)
                                       : outputs.midiFile;
        const std::uint32_t tempo =
            static_cast<std::uint32_t>(std::lround(60.0e6 / options.tempoBpm));
        outputs.midi =
            std::make_unique<QzMidiFileWriter>(midiStream, tempo, trackNameOf(options.input));

        if (!options.csvPath.empty())
        {
            csvOutput.create(options.csvPath);
            outputs.csvStream.open(csvOutput.getWritePath(), std::ios::trunc);
            if (!outputs.csvStream)
                throw QzToolError("cannot write '" + options.csvPath + "'");
            outputs.csvStream << "time_s,sample,event,channel,note,velocity\n";
        }

        if (!options.audioOutPath.empty())
        {
            std::string error;
            audioOutput.create(options.audioOutPath);
            if (!outputs.audioWriter.open(audioOutput.getWritePath(), audioFormat,
                                          QzPluginHost::cChannels, recordingRate, error))
                throw QzToolError("'" + options.audioOutPath + "': " + error);
        }
    }

    // The instances run the input stretch by stretch, while one more part
    // reads the next stretch; their notes are collected as they come.
    // Returns the recording's frames.
    std::int64_t runInstances(QzAudioReader& reader, float sampleRate, QzRunOutputs& outputs)
    {
        const int laneCount = static_cast<int>(lanes.size());
        QzWorkerGroup workers(laneCount + 1);
        // The input is read a stretch of whole blocks at a time, which every
        // instance then runs block by block.
        const long block = options.blockSize;
        const long stretch = block * std::max(1L, cStretchFrames / block);
        const std::int64_t latency = std::max<VstInt32>(host.getLatency(), 0);
        QzInputFeed feed(reader, options.input, stretch, inputGain, latency);
        QzInputFeed::Stretch stretches[2];
        for (QzInputFeed::Stretch& input : stretches)
            feed.prepare(input);
        QzRunBuffers buffers;
        prepareBuffers(buffers, stretch, block);

        QzProgressBar progress(!options.quiet && isatty(fileno(err)) != 0, err);
        for (QzPluginHost* lane : lanes)
            lane->resume();
        if (searchAttacks)
            makeRefiner(sampleRate, stretch, block);
        // The output is late by the latency: its first frames precede the
        // first input frame and are dropped.
        const std::int64_t audioSkip = options.latencyCompensation ? host.getLatency() : 0;
        std::int64_t audioWritten = 0;

        feed.fetch(stretches[0]);
        for (int current = 0;; current ^= 1)
        {
            QzInputFeed::Stretch& input = stretches[current];
            if (input.frames < 0)
                throw QzToolError(input.error);
            if (input.frames == 0)
                break;
            const std::int64_t inputBefore = feed.getInputFrames();
            const std::int64_t stretchStart = host.getPosition();
            workers.run(
                [&](int part)
                {
                    if (part == laneCount)
                        feed.fetch(stretches[current ^ 1]);
                    else
                        runLane(part, input, buffers);
                });
            if (refiner)
                refiner->add(input.channels[0].data(), input.channels[1].data(), input.frames);
            laneMerge.merge(buffers.laneEvents, buffers.events);
            noteStream.collect(buffers.events, sampleRate, options.latencyCompensation,
                               refiner.get(), attackBands, shifts, ringWait);
            if (!options.audioOutPath.empty())
            {
                // Frames of this stretch that fall inside [audioSkip,
                // audioSkip + input frames) of the output stream, counting
                // the input before the next stretch was read.
                const std::int64_t first = std::max<std::int64_t>(audioSkip - stretchStart, 0);
                const std::int64_t wanted =
                    std::min<std::int64_t>(input.frames - first, inputBefore - audioWritten);
                writeAudio(outputs, buffers, first, wanted);
                audioWritten += std::max<std::int64_t>(wanted, 0);
            }
            countFrames(inputBefore);
            showProgress(progress, inputBefore, reader.getFrames(), sampleRate, false);
        }
        collectLastEvents(buffers, sampleRate, feed.getInputFrames(), outputs);
        countFrames(feed.getInputFrames());
        showProgress(progress, feed.getInputFrames(), reader.getFrames(), sampleRate, true);
        reportNonFinite(feed, reader.getChannels());
        if (!options.quiet && !reader.shortEndWarning().empty())
            std::fprintf(err, "warning: %s\n", qzPrintable(reader.shortEndWarning()).c_str());
        elapsedSeconds = progress.elapsedSeconds();
        return feed.getInputFrames();
    }

    // Samples that are NaN or infinite were fed as silence: how many.
    void reportNonFinite(const QzInputFeed& feed, int channels)
    {
        const std::int64_t nonFinite = feed.getNonFiniteSamples();
        if (nonFinite == 0 || options.quiet)
            return;
        const std::int64_t samples = feed.getInputFrames() * std::min(channels, 2);
        std::fprintf(err,
                     "input: %lld of the %lld samples of '%s' %s NaN or infinite: fed as "
                     "silence\n",
                     static_cast<long long>(nonFinite), static_cast<long long>(samples),
                     qzPrintable(options.input).c_str(), nonFinite == 1 ? "is" : "are");
    }

    void prepareBuffers(QzRunBuffers& buffers, long stretch, long block) const
    {
        buffers.out0.resize(static_cast<std::size_t>(stretch));
        buffers.out1.resize(static_cast<std::size_t>(stretch));
        buffers.dropped.assign(lanes.size() * QzPluginHost::cChannels,
                               std::vector<float>(static_cast<std::size_t>(block)));
        buffers.audioFrames.resize(static_cast<std::size_t>(stretch) * QzPluginHost::cChannels);
        buffers.laneEvents.resize(lanes.size());
        for (std::vector<QzHostMidiEvent>& events : buffers.laneEvents)
            events.reserve(1024);
        buffers.events.reserve(1024);
    }

    // The notes' attacks lie within the scan window before them, in the
    // input the instances heard during this stretch or the window before.
    // Each note's attack is looked for in the band it comes from, which is
    // filtered from a warm-up before the window.
    void makeRefiner(float sampleRate, long stretch, long block)
    {
        long warmUp = 0;
        for (const auto& band : attackBands)
            warmUp = std::max(warmUp, band.second.getWarmUp());
        const std::int64_t latency = std::max<VstInt32>(host.getLatency(), 0);
        refiner = std::make_unique<QzOnsetRefiner>(sampleRate, static_cast<long>(latency),
                                                   stretch + 2 * latency + block + warmUp);
    }

    // One instance runs the stretch block by block; its events are taken.
    void runLane(int part, QzInputFeed::Stretch& input, QzRunBuffers& buffers)
    {
        QzPluginHost& instance = *lanes[static_cast<std::size_t>(part)];
        const long block = options.blockSize;
        for (long done = 0; done < input.frames; done += block)
        {
            const long n = std::min(block, input.frames - done);
            float* inputs[QzPluginHost::cChannels] = {&input.channels[0][done],
                                                      &input.channels[1][done]};
            float* outputs[QzPluginHost::cChannels] = {&buffers.out0[done], &buffers.out1[done]};
            if (part > 0)
                for (int c = 0; c < QzPluginHost::cChannels; ++c)
                    outputs[c] =
                        buffers
                            .dropped[static_cast<std::size_t>(part * QzPluginHost::cChannels + c)]
                            .data();
            instance.processBlock(inputs, outputs, static_cast<VstInt32>(n));
        }
        buffers.laneEvents[static_cast<std::size_t>(part)].clear();
        instance.takeEvents(buffers.laneEvents[static_cast<std::size_t>(part)]);
    }

    // The first instance's output from frame first of the stretch on, at
    // the recording's own level again.
    void writeAudio(QzRunOutputs& outputs, QzRunBuffers& buffers, std::int64_t first,
                    std::int64_t wanted)
    {
        const float toRecording = 1.0f / inputGain;
        for (std::int64_t f = 0; f < wanted; ++f)
        {
            buffers.audioFrames[static_cast<std::size_t>(f) * 2] =
                buffers.out0[first + f] * toRecording;
            buffers.audioFrames[static_cast<std::size_t>(f) * 2 + 1] =
                buffers.out1[first + f] * toRecording;
        }
        std::string error;
        if (wanted > 0 && !outputs.audioWriter.write(buffers.audioFrames.data(),
                                                     static_cast<long>(wanted), error))
            throw QzToolError("'" + options.audioOutPath + "': " + error);
    }

    // The events the instances send as they are suspended, then every note
    // kept for the session or written.
    void collectLastEvents(QzRunBuffers& buffers, float sampleRate, std::int64_t inputFrames,
                           QzRunOutputs& outputs)
    {
        for (std::size_t lane = 0; lane < lanes.size(); ++lane)
        {
            lanes[lane]->suspend();
            buffers.laneEvents[lane].clear();
            lanes[lane]->takeEvents(buffers.laneEvents[lane]);
        }
        laneMerge.merge(buffers.laneEvents, buffers.events);
        noteStream.collect(buffers.events, sampleRate, options.latencyCompensation, refiner.get(),
                           attackBands, shifts, ringWait);
        noteStream.levelVelocities(velocityLevels);
        if (track != nullptr)
            keepTrackEvents(inputFrames);
        else
        {
            if (options.tempoAuto)
                findTempo(*outputs.midi, sampleRate);
            noteStream.write(*outputs.midi, outputs.csvStream, sampleRate);
        }
        for (QzPluginHost* lane : lanes)
            if (!lane->eventsComplete())
                throw QzToolError("out of memory while collecting the plug-in's MIDI events");
    }

    // Adds the input frames converted since the last count to the batch's.
    void countFrames(std::int64_t inputFrames)
    {
        if (framesCounted != nullptr)
            *framesCounted += inputFrames - countedFrames;
        countedFrames = inputFrames;
    }

    void showProgress(QzProgressBar& progress, std::int64_t frames, std::int64_t totalFrames,
                      float sampleRate, bool final)
    {
        const double seconds = frames / static_cast<double>(sampleRate);
        const double speed = seconds / std::max(progress.elapsedSeconds(), 1e-6);
        char text[96];
        if (totalFrames <= 0)
        {
            std::snprintf(text, sizeof(text), "%.1f s  %.0fx real time", seconds, speed);
            progress.show(-1.0, text, final);
            return;
        }
        const double fraction = std::min(1.0, static_cast<double>(frames) / totalFrames);
        std::snprintf(text, sizeof(text), "%3d%%  %.1f of %.1f s  %.0fx real time",
                      static_cast<int>(fraction * 100.0), seconds, totalFrames / sampleRate, speed);
        progress.show(fraction, text, final);
    }

    // The file lasts as long as the audio, not only to its last note.
    void finishOutputs(QzRunOutputs& outputs)
    {
        if (!outputs.midi->finish(outputs.midi->ticksForSeconds(audioSeconds)))
            throw QzToolError("cannot write '" + options.output + "'");
        if (midiOutput.isDirect())
        {
            const std::string bytes = outputs.midiMemory.str();
            midiOutput.write(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        }
        else
        {
            errno = 0;
            outputs.midiFile.close();
            if (!outputs.midiFile)
                throw QzToolError("cannot write '" + options.output + "'" + reasonOf(errno));
        }
        if (outputs.csvStream.is_open())
        {
            errno = 0;
            outputs.csvStream.close();
            if (!outputs.csvStream)
                throw QzToolError("cannot write '" + options.csvPath + "'" + reasonOf(errno));
        }
        std::string error;
        if (!outputs.audioWriter.close(error))
            throw QzToolError("'" + options.audioOutPath + "': " + error);
    }

    // --tempo auto: the tempo of the notes, written before them.
    void findTempo(QzMidiFileWriter& midi, float sampleRate)
    {
        tempo = QzTempoEstimator::estimate(noteStream.noteOns(sampleRate));
        if (tempo.found &&
            !midi.setTempo(static_cast<std::uint32_t>(std::lround(60.0e6 / tempo.bpm))))
            throw QzToolError("cannot write '" + options.output + "'");
    }

    // A session's track: its events in time order, its program and the
    // filters of the bands that send its notes.
    void keepTrackEvents(std::int64_t inputFrames)
    {
        noteStream.takeTrackEvents(track->events);
        track->frames = inputFrames;
        track->levelGainDb = levelGainDb;
    }

    void describeTrack(float sampleRate)
    {
        track->sampleRate = sampleRate;
        track->program = host.getProgram();
        track->programName = host.getProgramName();
        track->bands = readSendingBands(host, settings);
    }

    // What --tempo auto found, for the summary.
    std::string tempoText() const
    {
        return options.tempoAuto ? QzTempoEstimator::summaryText(tempo, options.tempoBpm) : "";
    }

    const QzConvertOptions& options;
    std::FILE* out;
    std::FILE* err;
    QzTempoEstimator::Estimate tempo;
    std::map<int, double> shifts; // --shift's, then --align's for other notes
    // The level calibration's gain, applied to every input sample.
    double levelGainDb = 0.0;
    float inputGain = 1.0f;
    std::unique_ptr<QzOnsetRefiner> refiner;
    // Tells why bands that send notes gave none (not with --quiet).
    std::unique_ptr<QzSilentBands> silentBands;
    // The band each note comes from, to find its attacks in.
    std::map<int, QzOnsetBand> attackBands;
    // The part of the latency that the notes wait for their ring notes'
    // judgements, after the hits' scan windows.
    long ringWait = 0;
    // Whether the notes are moved onto their attacks here: asked for, and
    // the plug-in does not send them there itself.
    bool searchAttacks = false;
    // The fitted velocity levels of the notes, by note (none: as measured).
    std::map<int, double> velocityLevels;
    QzTrackConversion* track;                 // a session's track: its events are kept there
    std::atomic<std::int64_t>* framesCounted; // a batch's frames converted
    std::int64_t countedFrames = 0;           // this file's share of them
    QzPluginHost host;
    QzConverterSettings settings{options, host, err};
    // The instances converting at once: host first, then extraHosts.
    std::vector<QzPluginHost*> lanes;
    std::vector<std::unique_ptr<QzPluginHost>> extraHosts;
    QzLaneMerge laneMerge;
    QzOutputFile midiOutput, csvOutput, audioOutput, bankOutput, presetOutput;
    QzNoteStream noteStream;
    // Set together with audioSeconds at the end of convert; printSummary derives the speed from
    // the two.
    double elapsedSeconds = 0.0;
    double audioSeconds = 0.0;
};

} // namespace

void convertTrack(const QzConvertOptions& options, QzTrackConversion& track, std::FILE* err)
{
    QzConverter(options, err, err, &track).run();
}

int runConverter(const QzConvertOptions& options, std::FILE* out, std::FILE* err)
{
    return qzRunTool("qztympora-convert", err, [&] { QzConverter(options, out, err).run(); });
}

int runConverterCounting(const QzConvertOptions& options, std::FILE* out, std::FILE* err,
                         std::atomic<std::int64_t>& frames)
{
    return qzRunTool("qztympora-convert", err,
                     [&] { QzConverter(options, out, err, nullptr, &frames).run(); });
}

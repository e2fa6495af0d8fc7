// A timed run of the plug-in module as a host drives it: the module loaded
// from its file, every call through the AEffect record (setParameter,
// dispatcher, processReplacing on 512-sample blocks), on the benchmarks'
// drum pattern with the first N bands on and triggering. Plain timed loops,
// so the same program runs on every system the plug-in is built for, also
// under Wine; reports how many times faster than real time at 44100 Hz each
// repetition ran, and the median.
//
//   qz_realtime MODULE [--bands N,N,...] [--seconds S] [--repetitions R]
//
// Also prints the notes the host received per repetition and a hash of the
// audio output of the first second, so that runs of different builds can be
// compared.
#include "QzBenchSignal.h"
#include "QzPluginModule.h"
#include "QzTriggerEngine.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const VstInt32 cBlockSize = 512;

struct HostState
{
    long notes = 0;
};

HostState gHost;

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterProcessEvents:
    {
        const VstEvents* block = static_cast<const VstEvents*>(ptr);
        for (VstInt32 i = 0; i < block->numEvents; ++i)
        {
            if (block->events[i]->type != kVstMidiType)
                continue;
            const VstMidiEvent* event = reinterpret_cast<const VstMidiEvent*>(block->events[i]);
            if ((event->midiData[0] & 0xf0) == 0x90 && event->midiData[2] != 0)
                ++gHost.notes;
        }
        return 1;
    }
    default:
        return 0; // every pin connected, everything else unknown
    }
}

struct Options
{
    std::string module;
    std::vector<int> bands{24};
    double seconds = 20.0;
    int repetitions = 7;
};

bool parseBands(const char* text, std::vector<int>& bands)
{
    bands.clear();
    for (const char* p = text; *p != '\0';)
    {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1 || n > cNumOfBands || (*end != ',' && *end != '\0'))
            return false;
        bands.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
    }
    return !bands.empty();
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--bands" && hasValue)
        {
            if (!parseBands(argv[++i], options.bands))
                return false;
        }
        else if (arg == "--seconds" && hasValue)
        {
            options.seconds = std::atof(argv[++i]);
            if (!(options.seconds >= 1.0 && options.seconds <= 3600.0))
                return false;
        }
        else if (arg == "--repetitions" && hasValue)
        {
            options.repetitions = std::atoi(argv[++i]);
            if (options.repetitions < 1 || options.repetitions > 1000)
                return false;
        }
        else if (options.module.empty() && arg.rfind("--", 0) != 0)
            options.module = arg;
        else
            return false;
    }
    return !options.module.empty();
}

VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// The benchmarks' setup of the first `bands` bands, as normalised values.
void configure(AEffect* effect, int bands)
{
    const QzTriggerEngine parameters;
    for (int b = 0; b < bands; ++b)
    {
        effect->setParameter(effect, par_BandXState + b, 1.0f);
        for (std::int32_t kind = 0; kind < par_AudioInputGain; kind += cNumOfBands)
        {
            float real = 0.0f;
            if (qz_bench::bandSetupValue(kind, b, real))
                effect->setParameter(effect, kind + b, parameters.normalize(kind + b, real));
        }
    }
}

struct Pass
{
    double realTimeFactor;
    long notes;
};

// The pattern `seconds` times over, block by block, timed as a whole.
Pass runPass(AEffect* effect, const std::vector<float>& pattern, double seconds)
{
    const std::size_t blocksPerPattern = pattern.size() / cBlockSize;
    const std::size_t blocks = static_cast<std::size_t>(seconds * blocksPerPattern);
    std::vector<float> left(pattern.begin(), pattern.begin() + blocksPerPattern * cBlockSize);
    std::vector<float> right(left);
    std::vector<float> out0(cBlockSize), out1(cBlockSize);
    const long notesBefore = gHost.notes;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < blocks; ++k)
    {
        const std::size_t offset = (k % blocksPerPattern) * cBlockSize;
        float* inputs[2] = {left.data() + offset, right.data() + offset};
        float* outputs[2] = {out0.data(), out1.data()};
        effect->processReplacing(effect, inputs, outputs, cBlockSize);
    }
    const double busy =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audio = static_cast<double>(blocks * cBlockSize) / qz_bench::cSampleRate;
    return {busy > 0.0 ? audio / busy : 0.0, gHost.notes - notesBefore};
}

// A hash (FNV-1a) of the bits of both output channels over one pass of the
// pattern, untimed.
std::uint64_t hashPass(AEffect* effect, const std::vector<float>& pattern)
{
    const std::size_t blocks = pattern.size() / cBlockSize;
    std::vector<float> left(pattern.begin(), pattern.begin() + blocks * cBlockSize);
    std::vector<float> right(left);
    std::vector<float> out0(cBlockSize), out1(cBlockSize);
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t k = 0; k < blocks; ++k)
    {
        float* inputs[2] = {left.data() + k * cBlockSize, right.data() + k * cBlockSize};
        float* outputs[2] = {out0.data(), out1.data()};
        effect->processReplacing(effect, inputs, outputs, cBlockSize);
        for (const std::vector<float>* channel : {&out0, &out1})
        {
            for (const float sample : *channel)
            {
                std::uint32_t bits;
                std::memcpy(&bits, &sample, sizeof(bits));
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
    }
    return hash;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
    {
        std::fprintf(stderr,
                     "usage: %s MODULE [--bands N,N,...] [--seconds S] [--repetitions R]\n"
                     "  bands 1 to %d (default 24), seconds of audio per repetition 1 to 3600\n"
                     "  (default 20), repetitions 1 to 1000 (default 7)\n",
                     argv[0], cNumOfBands);
        return 2;
    }
    std::string error;
    QzPluginModule module;
    if (!module.open(options.module, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const QzPluginEntry entry = module.findEntry("main");
    if (entry == nullptr)
    {
        std::fprintf(stderr, "%s: no entry point main\n", options.module.c_str());
        return 1;
    }
    const std::vector<float> pattern = qz_bench::drumPattern();
    for (const int bands : options.bands)
    {
        AEffect* const effect = entry(hostCallback);
        if (effect == nullptr || effect->magic != kEffectMagic)
        {
            std::fprintf(stderr, "%s: the entry point gave no plug-in\n", options.module.c_str());
            return 1;
        }
        dispatch(effect, effOpen);
        dispatch(effect, effSetSampleRate, 0, 0, nullptr, qz_bench::cSampleRate);
        dispatch(effect, effSetBlockSize, 0, cBlockSize);
        configure(effect, bands);
        dispatch(effect, effMainsChanged, 0, 1);

        // The hashed second first, from the start; it also lets caches and
        // the processor's clock settle.
        const std::uint64_t hash = hashPass(effect, pattern);
        std::vector<Pass> passes;
        for (int r = 0; r < options.repetitions; ++r)
            passes.push_back(runPass(effect, pattern, options.seconds));
        dispatch(effect, effMainsChanged, 0, 0);
        dispatch(effect, effClose);

        std::vector<double> factors;
        for (const Pass& pass : passes)
            factors.push_back(pass.realTimeFactor);
        std::sort(factors.begin(), factors.end());
        const std::size_t n = factors.size();
        const double median =
            n % 2 == 1 ? factors[n / 2] : (factors[n / 2 - 1] + factors[n / 2]) / 2;
        std::printf("bands %d: median %.1fx real time, range %.1f-%.1fx, %d repetitions of %g s, "
                    "%ld notes per repetition, output hash %016" PRIx64 "\n",
                    bands, median, factors.front(), factors.back(), options.repetitions,
                    options.seconds, passes.back().notes, hash);
        std::fflush(stdout);
        if (passes.back().notes == 0)
        {
            std::fprintf(stderr, "bands %d: the host received no notes\n", bands);
            return 1;
        }
    }
    return 0;
}

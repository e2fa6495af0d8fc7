// The engine's parameter values and the one way a change takes from the host
// to the bands. A value is stored (from any thread, also from several at
// once; getStored answers it at once) and then marked pending; the audio side
// takes the pending values at the start of its next run and applies each to
// the bands, which makes it the applied value: the one the band chains and
// the note queue read. Nothing flows back: the audio side never writes a
// stored value, and the stored side never reads an applied one.
//
// The descriptors are the parameter table's, copied at construction.
#pragma once

#include "QzParameter.h"
#include "QzParameterIndex.h"

#include <atomic>
#include <cstdint>

class QzParameterValues
{
public:
    // Every value at its default, stored and applied; nothing pending.
    QzParameterValues();
    QzParameterValues(const QzParameterValues&) = delete;
    QzParameterValues& operator=(const QzParameterValues&) = delete;

    static bool isValidIndex(std::int32_t index) { return index >= 0 && index < par_NumOfParams; }

    // Any thread; index valid.
    const QzParameter& getInfo(std::int32_t index) const { return parameters[index]; }
    // The real value as the parameter takes it: clamped into the range (a
    // value that is not a number becomes the minimum), whole steps for
    // integers.
    float conform(std::int32_t index, float real) const;
    float getStored(std::int32_t index) const
    {
        return stored[index].load(std::memory_order_relaxed);
    }
    // Stores a conformed value; it reaches the audio side once marked.
    void store(std::int32_t index, float real)
    {
        stored[index].store(real, std::memory_order_relaxed);
    }
    // After store (and whatever must be seen with it): the audio side that
    // sees the mark sees the value.
    void markPending(std::int32_t index)
    {
        pending[index / 32].fetch_or(std::uint32_t(1) << (index % 32), std::memory_order_release);
        anyPending.store(true, std::memory_order_release);
    }

    // Audio side (or any thread when nothing processes): whether any index
    // was marked since the last takePending. The one test of every run when
    // nothing changed, so it stays inline in the run.
    bool hasPending() const { return anyPending.load(std::memory_order_relaxed); }
    // Calls apply(index) for every index marked since the last call, in
    // index order, and clears the marks.
    template <typename Apply> void takePending(Apply&& apply);
    float getApplied(std::int32_t index) const { return applied[index]; }
    void setApplied(std::int32_t index, float real) { applied[index] = real; }

private:
    static constexpr int cPendingWords = (par_NumOfParams + 31) / 32;

    QzParameter parameters[par_NumOfParams];
    std::atomic<float> stored[par_NumOfParams];
    // Bit i of word i / 32: value i was stored and is not yet applied.
    std::atomic<std::uint32_t> pending[cPendingWords];
    std::atomic<bool> anyPending{false};
    float applied[par_NumOfParams];
};

template <typename Apply> void QzParameterValues::takePending(Apply&& apply)
{
    anyPending.store(false, std::memory_order_relaxed);
    for (int w = 0; w < cPendingWords; ++w)
    {
        if (pending[w].load(std::memory_order_relaxed) == 0)
            continue;
        for (std::uint32_t bits = pending[w].exchange(0, std::memory_order_acquire); bits != 0;
             bits &= bits - 1)
            apply(w * 32 + __builtin_ctz(bits));
    }
}

// Crosstalk cancel between bands: a band's hit is dropped, when its note is
// due, if another band of its group hit within the band's window and rose
// that much louder (the band's ratio) than the band itself did: the hit is
// then what of the other drum leaks into this band (a kick and a hi-hat
// struck together light up a snare band). Every band of a group that is on
// takes part, also one whose MIDI output is off: such a guard band sends no
// notes, only cancels the hits its drum causes in the others.
//
// Group 0 is off: the band is neither cancelled nor cancels others.
//
// The decision reads the bands' envelope and trigger histories when the note
// is due, a scan length after the hit, so another band's hit up to a scan
// length later is seen without further delay; the window reaches no further
// ahead than that.
//
// A history may answer the two searches itself, faster than by reading
// entry by entry (earliestTrigger(band, youngest, oldest), giving the age or
// cNoTrigger, and peakSince(band, newestAge, hitAge)); it must give what the
// reading gives.
//
// Settings on any thread, never concurrently with isCrosstalk(); that on the
// audio thread.
#pragma once

#include "QzParameterIndex.h"

#include <cstdint>
#include <type_traits>
#include <utility>

class QzCrosstalkCancel
{
public:
    static constexpr std::int32_t cNoGroup = 0;
    static constexpr std::uint32_t cNoTrigger = 0xffffffff;

    QzCrosstalkCancel();
    virtual ~QzCrosstalkCancel() = default;

    // Band b (0..23): its group, the ratio in dB by which another band's hit
    // must be louder than this band's to cancel it, and the window in
    // samples on either side of the hit.
    void setBand(int b, std::int32_t group, float ratioDecibels, std::uint32_t windowSamples);
    std::int32_t getGroup(int b) const { return groups[b]; }
    // Bit b: band b is in a group.
    std::uint32_t getGroupedBands() const { return grouped; }

    // What one sample's decisions found of the other bands: each band's
    // earliest hit in a window and its loudness from there on, kept for the
    // other bands due on the same sample with the same window (a drum hit
    // that several bands hear is decided once per band, not once per pair).
    // Empty when made; valid for one newestAge and scanLength.
    struct Memo
    {
        std::uint32_t known = 0; // bit c: the entries of band c hold
        std::uint32_t window[cNumOfBands];
        float peak[cNumOfBands]; // negative: no hit in the window
    };

    // Whether band b's hit, `scanLength` writes older than `newestAge` in
    // the histories, is crosstalk of a band of `bandsOn` in its group.
    // History answers envelope(band, age), trigger(band, age) and size(); it
    // is read only at ages newestAge and older, within its size.
    template <typename History>
    bool isCrosstalk(int b, const History& history, std::uint32_t newestAge,
                     std::uint32_t scanLength, std::uint32_t bandsOn) const
    {
        Memo memo;
        return isCrosstalk(b, history, newestAge, scanLength, bandsOn, memo);
    }
    template <typename History>
    bool isCrosstalk(int b, const History& history, std::uint32_t newestAge,
                     std::uint32_t scanLength, std::uint32_t bandsOn, Memo& memo) const;

    // The two searches by reading the history entry by entry: the loudest
    // envelope value at ages youngest..oldest, and the band's earliest
    // trigger (its oldest age) within them.
    template <typename History>
    static float peakOf(const History& history, int band, std::uint32_t youngest,
                        std::uint32_t oldest)
    {
        float peak = 0.0f;
        for (std::uint32_t age = youngest; age <= oldest; ++age)
        {
            const float e = history.envelope(band, age);
            if (e > peak)
                peak = e;
        }
        return peak;
    }
    template <typename History>
    static std::uint32_t earliestTriggerOf(const History& history, int band, std::uint32_t youngest,
                                           std::uint32_t oldest)
    {
        for (std::uint32_t age = oldest + 1; age-- > youngest;)
            if (history.trigger(band, age) == 1)
                return age;
        return cNoTrigger;
    }

private:
    template <typename History, typename = void> struct Searches : std::false_type
    {
    };
    template <typename History>
    struct Searches<
        History, std::void_t<decltype(std::declval<const History&>().earliestTrigger(0, 0u, 0u))>>
        : std::true_type
    {
    };
    template <typename History>
    static std::uint32_t earliestTrigger(const History& history, int band, std::uint32_t youngest,
                                         std::uint32_t oldest)
    {
        if constexpr (Searches<History>::value)
            return history.earliestTrigger(band, youngest, oldest);
        else
            return earliestTriggerOf(history, band, youngest, oldest);
    }
    template <typename History>
    static float peakSince(const History& history, int band, std::uint32_t newestAge,
                           std::uint32_t hitAge)
    {
        if constexpr (Searches<History>::value)
            return history.peakSince(band, newestAge, hitAge);
        else
            return peakOf(history, band, newestAge, hitAge);
    }

    std::int32_t groups[cNumOfBands];
    float ratioGains[cNumOfBands];
    std::uint32_t windows[cNumOfBands];
    std::uint32_t grouped = 0;
};

template <typename History>
bool QzCrosstalkCancel::isCrosstalk(int b, const History& history, std::uint32_t newestAge,
                                    std::uint32_t scanLength, std::uint32_t bandsOn,
                                    Memo& memo) const
{
    const std::int32_t group = groups[b];
    const std::uint32_t size = history.size();
    const std::uint32_t hitAge = newestAge + scanLength;
    if (group == cNoGroup || hitAge >= size)
        return false;
    const std::uint32_t window = windows[b];
    // Ahead of the hit no further than the newest entry there is.
    const std::uint32_t youngest = hitAge - (window < scanLength ? window : scanLength);
    const std::uint32_t oldest = size - 1 - hitAge > window ? hitAge + window : size - 1;
    const float needed = peakSince(history, b, newestAge, hitAge) * ratioGains[b];
    for (std::uint32_t rest = bandsOn & grouped & ~(std::uint32_t(1) << b); rest != 0;
         rest &= rest - 1)
    {
        const int c = __builtin_ctz(rest);
        if (groups[c] != group)
            continue;
        const std::uint32_t bit = std::uint32_t(1) << c;
        if ((memo.known & bit) == 0 || memo.window[c] != window)
        {
            // The other band's earliest hit in the window, and its loudness
            // from there on.
            const std::uint32_t age = earliestTrigger(history, c, youngest, oldest);
            const float peak = age != cNoTrigger ? peakSince(history, c, newestAge, age) : -1.0f;
            memo.known |= bit;
            memo.window[c] = window;
            memo.peak[c] = peak;
        }
        if (memo.peak[c] >= 0.0f && memo.peak[c] >= needed)
            return true;
    }
    return false;
}

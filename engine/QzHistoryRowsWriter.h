// The writer of QzHistoryRows: the runs that write the rows and read the
// delayed trigger rows back, the single row, the peak scan of the velocity
// window, and the masks of the bands that are on. Only the engine's run loop
// (and the rows' own tests) include this; the displays and everything else
// read the rows through QzHistoryRows.h. With SSE2 the trigger rows are
// packed and moved in vector registers.
#pragma once

#include "QzHistoryRows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
// Eight results (+1, -1, 0) as the low eight bytes, band 0 lowest.
inline __m128i qzPackHistoryResults(const std::int32_t* results)
{
    // The eight 32-bit inputs are narrowed to 16 and then to 8 bits with signed saturation, so -1
    // becomes 0xff and +1 becomes 0x01: results 1, -1, 0, 0, 0, 0, 0, 0 give the word 0xff01. The
    // loads need no alignment, but eight integers have to be readable.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(results));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(results + 4));
    return _mm_packs_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
}

// The low eight bytes of a vector as the words of a trigger row.
inline void qzStoreHistoryRow(QzHistoryWord* at, __m128i row)
{
    using Word = QzHistoryWord;
#if defined(__x86_64__)
    qzStoreRelaxed(at, static_cast<Word>(_mm_cvtsi128_si64(row)));
#else
    // Through memory, which the compiler turns into one vector store.
    Word word;
    // The store writes eight bytes, so QzHistoryWord has to be eight bytes wide in this branch.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&word), row);
    qzStoreRelaxed(at, word);
#endif
}
#endif

// Writes `count` rows into the slots after `position` and puts into `delayed`, for each sample,
// the trigger row `age` samples before it. Sample j's inputs start j * stride values into the
// input arrays. `age` has to be below `size`, or the slot read would not hold the row asked for. A
// count of 0 leaves rows and position as they are.
inline void QzHistoryRows::writeRun(const float* envelopeRows, const std::int32_t* resultRows,
                                    std::size_t stride, std::uint32_t count, std::uint32_t bandsOn,
                                    std::uint32_t age, std::uint64_t* delayed,
                                    std::size_t delayedStride)
{
    // The masks are kept together with the band set they were built for, so they are rebuilt just
    // when that set changes. This has to come before resultMask is copied below.
    if (bandsOn != maskedBands)
        setMasks(bandsOn);
    const std::uint64_t triggerMask = resultMask;

    const std::uint32_t n = size;
    std::uint32_t p = position;
    Word* const envelopeData = envelopes;
    Word* const triggerData = triggers;
    prefetchFollowing(count);

    // Envelopes and results in two passes, each with few enough values
    // to stay in registers, and in stretches that no index wraps
    // within, so that the wrap is tested once per stretch.
    const std::uint32_t start = p;
    for (std::uint32_t j = 0; j < count;)
    {
        // The slots form a ring. With n = 8, p = 6 and count = 5, the first stretch is slot 7
        // alone, the second is slots 0 to 3, and p ends at 3.
        const std::uint32_t first = p + 1 >= n ? p + 1 - n : p + 1;
        const std::uint32_t length = count - j < n - first ? count - j : n - first;
        const float* e = envelopeRows + j * stride;
        Word* row = envelopeData + std::size_t(first) * cEnvelopeWords;
        if (bandsOn == 0xff)
        {
            // Every band on: nothing to mask.
            for (std::uint32_t i = 0; i < length; ++i, e += stride, row += cEnvelopeWords)
            {
#pragma GCC unroll 8
                for (int w = 0; w < cEnvelopeWords; ++w)
                    qzStoreRelaxed(row + w, wordAt(e, w));
            }
        }
        else
        {
            // A band that is off is stored as zero bits, which read back as 0.0f, whatever its
            // input holds.
            for (std::uint32_t i = 0; i < length; ++i, e += stride, row += cEnvelopeWords)
            {
#pragma GCC unroll 8
                for (int w = 0; w < cEnvelopeWords; ++w)
                    qzStoreRelaxed(row + w, maskedWordAt(e, w, &envelopeMask[w]));
            }
        }
        p = first + length - 1;
        j += length;
    }
    // The first pass has moved p to the last slot written. The second starts from the old position
    // again, so that results land in the same slots as their envelopes.
    p = start;
    for (std::uint32_t j = 0; j < count;)
    {
        const std::uint32_t first = p + 1 >= n ? p + 1 - n : p + 1;
        // With n = 8, age = 5 and first = 2 the row read is in slot 2 - 5 + 8 = 5. The difference
        // may pass below zero on the way; unsigned arithmetic makes that good when n is added.
        const std::uint32_t read = age <= first ? first - age : first - age + n;
        std::uint32_t length = count - j < n - first ? count - j : n - first;
        // A stretch also ends where the read slot wraps. In the example above that is after three
        // rows (slots 5 to 7), and the next stretch writes from slot 5 and reads from slot 0.
        length = length < n - read ? length : n - read;
        const std::int32_t* r = resultRows + j * stride;
        Word* to = triggerData + std::size_t(first) * cTriggerWords;
        const Word* from = triggerData + std::size_t(read) * cTriggerWords;
        std::uint64_t* d = delayed + j * delayedStride;
#if defined(__SSE2__)
        // The rows in vector registers: 32-bit processors have too few
        // others for them.
        const __m128i mask = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&triggerMask));
        for (std::uint32_t i = 0; i < length;
             ++i, r += stride, d += delayedStride, to += cTriggerWords, from += cTriggerWords)
        {
            // Writing and reading alternate row by row because an age shorter than the run reaches
            // rows of this same run: with an age of 2, the third sample gets back the first one's
            // row, stored two turns earlier.
            qzStoreHistoryRow(to, _mm_and_si128(qzPackHistoryResults(r), mask));
            // After the write: with an age of 0 the row read is this one.
            const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
            // The mask is needed again on the way out: the old row may have been stored under
            // another band set and still hold results of a band that has been switched off since.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_and_si128(row, mask));
        }
#else
        for (std::uint32_t i = 0; i < length;
             ++i, r += stride, d += delayedStride, to += cTriggerWords, from += cTriggerWords)
        {
            storeRow(to, packResults(r) & triggerMask);
            // After the write: with an age of 0 the row read is this one.
            std::uint64_t row;
            std::memcpy(&row, from, sizeof(row));
            *d = row & triggerMask;
        }
#endif
        p = first + length - 1;
        j += length;
    }
    // The member moves once, by the whole run, after both passes. Until here it still names the
    // last slot of the previous run, which is why the passes carry p themselves.
    qzStoreRelaxed(&position, p);
}

// Does the work of writeRun for R histories in step, choosing one of three compiled forms of the
// loop. Bits are only ever added to `withResult`, one per sample that has a nonzero delayed
// result, so the caller has to clear it first. It needs at least two words even for a short run,
// as one form touches both.
template <int R>
inline void QzHistoryRows::writeRuns(QzHistoryRows* const* rows, const float* const* envelopeRows,
                                     const std::int32_t* const* resultRows,
                                     const std::uint32_t* bandsOn, const int* columns,
                                     std::size_t stride, std::uint32_t count, std::uint32_t age,
                                     std::uint64_t* delayed, std::size_t delayedStride,
                                     std::uint32_t* withResult)
{
    static_assert(R >= 1, "at least one history");
    bool allOn = true;
    for (int r = 0; r < R; ++r)
    {
        QzHistoryRows& h = *rows[r];
        // writeRunsWith uses each history's masks without checking them, so they have to be
        // brought up to date here.
        if (bandsOn[r] != h.maskedBands)
            h.setMasks(bandsOn[r]);
        h.prefetchFollowing(count);
        allOn = allOn && bandsOn[r] == 0xff;
    }
    // Inputs of consecutive groups of bands, in consecutive columns, are
    // reached from the first history's addresses.
    bool consecutive = true;
    // For three histories this asks for inputs 0, 8 and 16 values from the first and columns c, c
    // + 1 and c + 2. A single history passes by itself.
    for (int r = 0; r < R; ++r)
        consecutive = consecutive && envelopeRows[r] == envelopeRows[0] + r * cBands &&
                      resultRows[r] == resultRows[0] + r * cBands && columns[r] == columns[0] + r;
    // With a band off anywhere, all R histories take the masked form with separate addresses, even
    // when their inputs are consecutive.
    if (allOn && consecutive)
        writeRunsWith<R, true, true>(rows, envelopeRows, resultRows, columns, stride, count, age,
                                     delayed, delayedStride, withResult);
    else if (allOn)
        writeRunsWith<R, true, false>(rows, envelopeRows, resultRows, columns, stride, count, age,
                                      delayed, delayedStride, withResult);
    else
        writeRunsWith<R, false, false>(rows, envelopeRows, resultRows, columns, stride, count, age,
                                       delayed, delayedStride, withResult);
}

// Stores one row in the slot after `position`, moves `position` there and returns the masked
// trigger row `age` samples back. The store comes before the read, so an age of 0 returns the row
// just written. As in writeRun, `age` has to be below `size`.
inline std::uint64_t QzHistoryRows::writeOne(const float* envelopeRow,
                                             const std::int32_t* resultRow, std::uint32_t bandsOn,
                                             std::uint32_t age)
{
    if (bandsOn != maskedBands)
        setMasks(bandsOn);
    const std::uint32_t n = size;
    const std::uint32_t p = position + 1 >= n ? position + 1 - n : position + 1;
    Word words[cEnvelopeWords];
    // All the floats of the row are copied, so those of bands that are off must be readable too.
    std::memcpy(words, envelopeRow, sizeof(words));
    Word* const row = envelopes + std::size_t(p) * cEnvelopeWords;
    for (int w = 0; w < cEnvelopeWords; ++w)
        qzStoreRelaxed(row + w, words[w] & envelopeMask[w]);
    storeRow(triggers + std::size_t(p) * cTriggerWords, packResults(resultRow) & resultMask);
    qzStoreRelaxed(&position, p);
    std::uint64_t delayedRow;
    std::memcpy(&delayedRow,
                triggers + std::size_t(age <= p ? p - age : p - age + n) * cTriggerWords,
                sizeof(delayedRow));
    return delayedRow & resultMask;
}

// Walks from the row at firstAge towards older rows, at most `length` of them, and returns band
// l's greatest envelope. The walk ends after the first row whose result is -1, with that row
// counted: envelopes 0.2, 0.7, 0.9 with a -1 on the second give 0.7. The peak starts at 0, so a
// length of 0 gives 0.
inline float QzHistoryRows::peakOf(int l, std::uint32_t firstAge, std::uint32_t length) const
{
    const std::uint32_t n = size;
    std::uint32_t slot = slotOf(firstAge, position);
#if defined(__SSE2__)
    // Four bands' envelopes at a time (the half row that holds band l),
    // in stretches that do not wrap. The vector maximum keeps the
    // running peak where the new value is not greater (equal, or not a
    // number), as the comparison below does.
    const float* const envelopeFloats = reinterpret_cast<const float*>(envelopes) + (l / 4) * 4;
    // Band l's result is byte l of the packed row, so it can be tested without loading and
    // shifting the word.
    const unsigned char* const triggerBytes = reinterpret_cast<const unsigned char*>(triggers) + l;
    constexpr std::size_t cEnvelopeRow = cEnvelopeWords * cWordBytes / sizeof(float);
    constexpr std::size_t cTriggerRow = cTriggerWords * cWordBytes;
    __m128 peak = _mm_setzero_ps();
    for (std::uint32_t rest = length; rest != 0;)
    {
        // Going down from `slot` there are slot + 1 rows before the wrap: from slot 2 with 5 rows
        // to go, slots 2, 1 and 0 come first and two more follow from slot n - 1.
        const std::uint32_t stretch = rest < slot + 1 ? rest : slot + 1;
        const float* e = envelopeFloats + std::size_t(slot) * cEnvelopeRow;
        const unsigned char* t = triggerBytes + std::size_t(slot) * cTriggerRow;
        bool rearmed = false;
        for (std::uint32_t i = 0; i < stretch; ++i, e -= cEnvelopeRow, t -= cTriggerRow)
        {
            peak = _mm_max_ps(_mm_loadu_ps(e), peak);
            // The byte 0xff is a packed -1. The test follows the maximum so that this row's
            // envelope still counts.
            if (*t == 0xff)
            {
                rearmed = true;
                break;
            }
        }
        // The break above leaves just the inner loop; without this one the scan would go on behind
        // the wrap.
        if (rearmed)
            break;
        rest -= stretch;
        slot = n - 1;
    }
    float lanes[4];
    _mm_storeu_ps(lanes, peak);
    // For band 6 the scan loaded the floats of bands 4 to 7, and its peak is in lane 2.
    return lanes[l % 4];
#else
    const Word* const envelopeWords = envelopes + l / cFloatsPerWord;
    const Word* const triggerWords = triggers + l / cResultsPerWord;
    // The lower-numbered band of a word is in its low bits: with two floats to a word, an odd band
    // is shifted down by 32.
    const int shift = 32 * (l % cFloatsPerWord);
    const int byteShift = 8 * (l % cResultsPerWord);
    float peak = 0.0f;
    for (std::uint32_t i = 0; i < length; ++i)
    {
        const std::uint32_t bits =
            static_cast<std::uint32_t>(envelopeWords[std::size_t(slot) * cEnvelopeWords] >> shift);
        float e;
        std::memcpy(&e, &bits, sizeof(e));
        if (e > peak)
            peak = e;
        // The cast keeps the low byte, which is band l's after the shift, and reads it as signed,
        // so that 0xff compares equal to -1.
        if (static_cast<std::int8_t>(triggerWords[std::size_t(slot) * cTriggerWords] >>
                                     byteShift) == -1)
            break;
        slot = slot == 0 ? n - 1 : slot - 1;
    }
    return peak;
#endif
}

// Asks for the cache lines of the slots the next run will write if it is as long as this one. It
// has to run before `position` moves: with a count of 32 it covers the slots 33 to 64 after the
// old position. It is a hint and changes no data.
inline void QzHistoryRows::prefetchFollowing(std::uint32_t count) const
{
    const std::uint32_t n = size;
    const std::uint32_t p = position;
    // A row must not be larger than cLineSize, or this step would be 0 and the loop below would
    // not end.
    constexpr std::uint32_t cEnvelopeRowsPerLine = cLineSize / (cEnvelopeWords * cWordBytes);
    constexpr std::uint32_t cTriggerRowsPerLine = cLineSize / (cTriggerWords * cWordBytes);
    for (std::uint32_t k = count + 1; k <= 2 * count; k += cEnvelopeRowsPerLine)
    {
        // The remainder is taken just past the end of the ring, and also covers a run so long that
        // p + k passes n more than once.
        const std::uint32_t slot = p + k < n ? p + k : (p + k) % n;
        __builtin_prefetch(envelopes + std::size_t(slot) * cEnvelopeWords, 1);
    }
    for (std::uint32_t k = count + 1; k <= 2 * count; k += cTriggerRowsPerLine)
    {
        const std::uint32_t slot = p + k < n ? p + k : (p + k) % n;
        __builtin_prefetch(triggers + std::size_t(slot) * cTriggerWords, 1);
    }
}

// The common loop of the R histories. Each has its own position, but the size is taken from the
// first, so all of them have to be equally large. AllOn leaves out the masks, and Consecutive
// derives every input address and column from the first history's.
template <int R, bool AllOn, bool Consecutive>
inline void QzHistoryRows::writeRunsWith(QzHistoryRows* const* rows,
                                         const float* const* envelopeRows,
                                         const std::int32_t* const* resultRows, const int* columns,
                                         std::size_t stride, std::uint32_t count, std::uint32_t age,
                                         std::uint64_t* delayed, std::size_t delayedStride,
                                         std::uint32_t* withResult)
{
    const std::uint32_t n = rows[0]->size;
    std::uint32_t p[R];
    for (int r = 0; r < R; ++r)
        p[r] = rows[r]->position;
    for (std::uint32_t j = 0; j < count;)
    {
        std::uint32_t length = count - j;
        Word* envelopeTo[R];
        Word* triggerTo[R];
        const Word* triggerFrom[R];
        for (int r = 0; r < R; ++r)
        {
            const std::uint32_t first = p[r] + 1 >= n ? p[r] + 1 - n : p[r] + 1;
            const std::uint32_t read = age <= first ? first - age : first - age + n;
            // The stretch is the shortest that any history allows, for its write slot and its read
            // slot alike, so one index i serves them all without a wrap.
            length = length < n - first ? length : n - first;
            length = length < n - read ? length : n - read;
            envelopeTo[r] = rows[r]->envelopes + std::size_t(first) * cEnvelopeWords;
            triggerTo[r] = rows[r]->triggers + std::size_t(first) * cTriggerWords;
            triggerFrom[r] = rows[r]->triggers + std::size_t(read) * cTriggerWords;
            // Holds the first slot of the stretch for now; length - 1 is added once the rows are
            // written.
            p[r] = first;
        }
        // Envelopes, then results: each pass with few enough pointers
        // to keep them in registers.
        {
            const float* e = envelopeRows[0] + std::size_t(j) * stride;
            for (std::uint32_t i = 0; i < length; ++i, e += stride)
            {
#pragma GCC unroll 3
                for (int r = 0; r < R; ++r)
                {
                    const float* const from = Consecutive
                                                  ? e + r * cBands
                                                  : envelopeRows[r] + std::size_t(j + i) * stride;
                    Word* const row = envelopeTo[r] + std::size_t(i) * cEnvelopeWords;
#pragma GCC unroll 8
                    for (int w = 0; w < cEnvelopeWords; ++w)
                        qzStoreRelaxed(row + w,
                                       AllOn ? wordAt(from, w)
                                             : maskedWordAt(from, w, &rows[r]->envelopeMask[w]));
                }
            }
        }
        const std::int32_t* results = resultRows[0] + std::size_t(j) * stride;
        std::uint64_t* d = delayed + std::size_t(j) * delayedStride;
#if defined(__SSE2__)
        // The limit of 64 lets one 64-bit word hold a bit for each sample of the run.
        if (AllOn && Consecutive && count <= 64)
        {
            // One index for every pointer, so that they all stay in
            // registers; the results of the run's stretch are gathered
            // in one word.
            std::uint64_t* const out = d + columns[0];
            std::uint64_t some = 0;
            for (std::uint32_t i = 0; i < length; ++i)
            {
                const std::int32_t* const in = results + std::size_t(i) * stride;
                __m128i any = _mm_setzero_si128();
#pragma GCC unroll 3
                for (int r = 0; r < R; ++r)
                {
                    qzStoreHistoryRow(triggerTo[r] + std::size_t(i) * cTriggerWords,
                                      qzPackHistoryResults(in + r * cBands));
                    // After the write: with an age of 0 the row read is
                    // this one.
                    const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                        triggerFrom[r] + std::size_t(i) * cTriggerWords));
                    _mm_storel_epi64(
                        reinterpret_cast<__m128i*>(out + std::size_t(i) * delayedStride + r), old);
                    any = _mm_or_si128(any, old);
                }
                // The upper eight bytes of `any` are zero, so the comparison gives 0xffff exactly
                // when no history has a delayed result at this sample. A single result in byte 3
                // gives 0xfff7 and sets bit i.
                some |= std::uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) !=
                                      0xffff)
                        << i;
            }
            // Samples j to j + length - 1, all below 64.
            some <<= j;
            // The bits now stand at their sample numbers: with j = 30, bit 5 of the stretch is
            // sample 35, which is bit 3 of the second word.
            withResult[0] |= static_cast<std::uint32_t>(some);
            withResult[1] |= static_cast<std::uint32_t>(some >> 32);
            for (int r = 0; r < R; ++r)
                p[r] += length - 1;
            j += length;
            continue;
        }
#endif
        for (std::uint32_t i = 0; i < length; ++i, results += stride, d += delayedStride)
        {
#if defined(__SSE2__)
            __m128i any = _mm_setzero_si128();
#else
            std::uint64_t any = 0;
#endif
#pragma GCC unroll 3
            for (int r = 0; r < R; ++r)
            {
                const std::int32_t* const in = Consecutive
                                                   ? results + r * cBands
                                                   : resultRows[r] + std::size_t(j + i) * stride;
                // Each sample's row of `delayed` has one 64-bit word per column, and a history
                // writes just the column given for it.
                std::uint64_t* const out = Consecutive ? d + columns[0] + r : d + columns[r];
                Word* const to = triggerTo[r] + std::size_t(i) * cTriggerWords;
                const Word* const from = triggerFrom[r] + std::size_t(i) * cTriggerWords;
#if defined(__SSE2__)
                const __m128i packed = qzPackHistoryResults(in);
                // After the write: with an age of 0 the row read is this one.
                if (AllOn)
                {
                    qzStoreHistoryRow(to, packed);
                    const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), old);
                    any = _mm_or_si128(any, old);
                }
                else
                {
                    // The mask is applied to the new row and again to the old one, which may date
                    // from another band set.
                    const __m128i mask =
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&rows[r]->resultMask));
                    qzStoreHistoryRow(to, _mm_and_si128(packed, mask));
                    const __m128i old = _mm_and_si128(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)), mask);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), old);
                    any = _mm_or_si128(any, old);
                }
#else
                storeRow(to, packResults(in) & rows[r]->resultMask);
                std::uint64_t old;
                std::memcpy(&old, from, sizeof(old));
                old &= rows[r]->resultMask;
                *out = old;
                any |= old;
#endif
            }
#if defined(__SSE2__)
            const bool some = _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xffff;
#else
            const bool some = any != 0;
#endif
            // Sample j + i has one bit, 32 samples to a word, numbered as in the branch above.
            withResult[(j + i) / 32] |= static_cast<std::uint32_t>(some) << ((j + i) % 32);
        }
        for (int r = 0; r < R; ++r)
            p[r] += length - 1;
        j += length;
    }
    // The positions are stored after the last stretch, so each member moves by `count` in one
    // step.
    for (int r = 0; r < R; ++r)
        qzStoreRelaxed(&rows[r]->position, p[r]);
}

// Builds the masks from bits 0 to 7 of bandsOn: 0x05 sets all bits of the floats of bands 0 and 2
// and makes resultMask 0xff00ff. Higher bits do not reach the masks, but would make the callers'
// comparison with 0xff fail.
inline void QzHistoryRows::setMasks(std::uint32_t bandsOn)
{
    for (int w = 0; w < cEnvelopeWords; ++w)
    {
        Word mask = 0;
        for (int f = 0; f < cFloatsPerWord; ++f)
            mask |=
                (bandsOn >> (w * cFloatsPerWord + f) & 1) != 0 ? Word{0xffffffff} << (32 * f) : 0;
        envelopeMask[w] = mask;
    }
    resultMask = 0;
    for (int l = 0; l < cBands; ++l)
        resultMask |= (bandsOn >> l & 1) != 0 ? std::uint64_t{0xff} << (8 * l) : 0;
    // Remembering the set, as passed, lets the callers skip this until it changes.
    maskedBands = bandsOn;
}

inline std::uint64_t QzHistoryRows::packResults(const std::int32_t* results)
{
#if defined(__SSE2__)
    std::uint64_t word;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&word), qzPackHistoryResults(results));
    return word;
#else
    // The cast to eight unsigned bits keeps a -1 from spreading into the bytes above: results 1,
    // 0, -1 and five zeros give 0xff0001.
    std::uint64_t word = 0;
    for (int l = 0; l < cBands; ++l)
        word |= std::uint64_t(static_cast<std::uint8_t>(results[l])) << (8 * l);
    return word;
#endif
}

inline QzHistoryRows::Word QzHistoryRows::wordAt(const float* row, int w)
{
    Word word;
    // Copies the bits unchanged, with no conversion and no need for the floats to be aligned as a
    // word.
    std::memcpy(&word, row + w * cFloatsPerWord, sizeof(word));
    return word;
}

inline QzHistoryRows::Word QzHistoryRows::maskedWordAt(const float* row, int w, const Word* mask)
{
#if defined(__SSE2__) && !defined(__x86_64__)
    // In a vector register: a word wider than the processor's, made in
    // two of its registers, would go through the stack to be stored.
    const __m128i word =
        _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + w * cFloatsPerWord)),
                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask)));
    Word masked;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&masked), word);
    return masked;
#else
    return wordAt(row, w) & *mask;
#endif
}

// Splits the row into words, lowest bands first: with four-byte words 0x1122334455667788 is stored
// as 0x55667788, then 0x11223344. With eight-byte words the one shift is by 0.
inline void QzHistoryRows::storeRow(Word* at, std::uint64_t row)
{
    for (int w = 0; w < cTriggerWords; ++w)
        qzStoreRelaxed(at + w, static_cast<Word>(row >> (8 * cWordBytes * w)));
}

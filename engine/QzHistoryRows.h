// The histories of eight bands side by side, one row per sample: each band's
// envelope (a float) and detector result (+1, -1 or 0, as a byte) of the
// last `size` samples, read by age like QzRingBuffer (age 0 = the newest).
// A run of samples writes whole rows, so that the eight bands' histories
// cost a few word stores per sample rather than one stream of single values
// per band.
//
// Threads: one writer (the audio thread). Rows and the position are written
// as relaxed atomic words (Word, 32 or 64 bits) and read as such by the
// readers, so other threads (displays) may read while it writes and see
// every value whole; a reader sees values of neighbouring writes mixed.
// The writer reads its own rows plainly. allocate() and the destructor free
// storage and must not overlap any reader.
#pragma once

#include "QzException.h"
#include "QzRelaxedWord.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The words the rows are moved in: 64 bits on 64-bit processors and on
// 32-bit x86 ones with SSE2, which move 64 bits whole with one vector move
// (half the stores of 32-bit words); the processor's width on others.
#if defined(__SSE2__)
using QzHistoryWord = std::uint64_t;
#else
using QzHistoryWord = std::uintptr_t;
#endif

class QzHistoryRows
{
public:
    static constexpr int cBands = 8;
    // The rows are written and read in words of QzHistoryWord: two floats or
    // eight results to a word, or one float or four results.
    using Word = QzHistoryWord;
    static constexpr int cWordBytes = sizeof(Word);
    static_assert(cWordBytes == 4 || cWordBytes == 8, "32-bit or 64-bit words");
    static constexpr int cFloatsPerWord = cWordBytes / 4;
    static constexpr int cResultsPerWord = cWordBytes;
    static constexpr int cEnvelopeWords = cBands / cFloatsPerWord;
    static constexpr int cTriggerWords = cBands / cResultsPerWord;

    QzHistoryRows() = default;
    ~QzHistoryRows()
    {
        delete[] envelopeBlock;
        delete[] triggerBlock;
    }
    QzHistoryRows(const QzHistoryRows&) = delete;
    QzHistoryRows& operator=(const QzHistoryRows&) = delete;

    // Storage for n rows, contents undefined until clear(). The envelope
    // rows start `staggerLines` cache lines past a page boundary, the
    // trigger rows one line further: histories written in step then do not
    // compete for one cache set. Throws "Buffer size should be > 0" for
    // n = 0 and "Out of memory" if the storage cannot be had; either way
    // nothing changes.
    void allocate(std::uint32_t n, std::uint32_t staggerLines)
    {
        if (n == 0)
            throw QzException("Buffer size should be > 0");
        const std::size_t lead =
            (cPageSize + (staggerLines % cLinesPerPage + 1) * cLineSize) / cWordBytes;
        if (n > (std::numeric_limits<std::size_t>::max() - lead) / (cEnvelopeWords * cWordBytes))
            throw QzException("Out of memory");
        Word* const envelopeFresh = new (std::nothrow) Word[std::size_t(n) * cEnvelopeWords + lead];
        Word* const triggerFresh = new (std::nothrow) Word[std::size_t(n) * cTriggerWords + lead];
        if (envelopeFresh == nullptr || triggerFresh == nullptr)
        {
            delete[] envelopeFresh;
            delete[] triggerFresh;
            throw QzException("Out of memory");
        }
        delete[] envelopeBlock;
        delete[] triggerBlock;
        envelopeBlock = envelopeFresh;
        triggerBlock = triggerFresh;
        envelopes = placed(envelopeFresh, staggerLines % cLinesPerPage);
        triggers = placed(triggerFresh, (staggerLines + 1) % cLinesPerPage);
        size = n;
        position = 0;
    }

    std::uint32_t getSize() const { return size; }
    std::uint32_t getPosition() const { return qzLoadRelaxed(&position); }
    const void* getEnvelopeData() const { return envelopes; }
    const void* getTriggerData() const { return triggers; }

    // Position 0 and every value 0, array by array.
    void clear()
    {
        qzStoreRelaxed(&position, std::uint32_t{0});
        for (std::size_t i = 0; i < std::size_t(size) * cEnvelopeWords; ++i)
            qzStoreRelaxed(envelopes + i, Word{0});
        for (std::size_t i = 0; i < std::size_t(size) * cTriggerWords; ++i)
            qzStoreRelaxed(triggers + i, Word{0});
    }

    // Every value of band l (0..7) 0; the others and the position stay.
    void clearBand(int l)
    {
        const Word keepEnvelope = ~(Word{0xffffffff} << (32 * (l % cFloatsPerWord)));
        const Word keepTrigger = ~(Word{0xff} << (8 * (l % cResultsPerWord)));
        Word* e = envelopes + l / cFloatsPerWord;
        Word* t = triggers + l / cResultsPerWord;
        for (std::uint32_t i = 0; i < size; ++i, e += cEnvelopeWords, t += cTriggerWords)
        {
            qzStoreRelaxed(e, *e & keepEnvelope);
            qzStoreRelaxed(t, *t & keepTrigger);
        }
    }

    // The writer. count rows, row j from envelopeRows[j * stride + 0..7]
    // and resultRows[j * stride + 0..7]; bands whose bit is clear in
    // `bandsOn` (bit l: band l) are written as 0. After each row, the
    // trigger row of the given age (one byte per band, band 0 lowest, only
    // the bands on) is stored in delayed[j * delayedStride]. The caller
    // guarantees storage and age < size.
    void writeRun(const float* envelopeRows, const std::int32_t* resultRows, std::size_t stride,
                  std::uint32_t count, std::uint32_t bandsOn, std::uint32_t age,
                  std::uint64_t* delayed, std::size_t delayedStride)
    {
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
        p = start;
        for (std::uint32_t j = 0; j < count;)
        {
            const std::uint32_t first = p + 1 >= n ? p + 1 - n : p + 1;
            const std::uint32_t read = age <= first ? first - age : first - age + n;
            std::uint32_t length = count - j < n - first ? count - j : n - first;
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
                storeRow(to, _mm_and_si128(packResultsVector(r), mask));
                // After the write: with an age of 0 the row read is this one.
                const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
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
        qzStoreRelaxed(&position, p);
    }

    // writeRun() for R histories of one size at once, sample by sample, so
    // that one pass over the run writes all of them: history r from
    // envelopeRows[r] and resultRows[r] (rows of `stride` values, as for
    // writeRun()) with bandsOn[r], its delayed row of sample j to
    // delayed[j * delayedStride + columns[r]]. Bit j of withResult (two
    // halves of 32 samples, which 32-bit processors shift in one word) is
    // set where any delayed row has a result; bits of other samples are
    // left as they are. The caller guarantees storage and age < size.
    template <int R>
    static void writeRuns(QzHistoryRows* const* rows, const float* const* envelopeRows,
                          const std::int32_t* const* resultRows, const std::uint32_t* bandsOn,
                          const int* columns, std::size_t stride, std::uint32_t count,
                          std::uint32_t age, std::uint64_t* delayed, std::size_t delayedStride,
                          std::uint32_t* withResult)
    {
        static_assert(R >= 1, "at least one history");
        bool allOn = true;
        for (int r = 0; r < R; ++r)
        {
            QzHistoryRows& h = *rows[r];
            if (bandsOn[r] != h.maskedBands)
                h.setMasks(bandsOn[r]);
            h.prefetchFollowing(count);
            allOn = allOn && bandsOn[r] == 0xff;
        }
        // Inputs of consecutive groups of bands, in consecutive columns, are
        // reached from the first history's addresses.
        bool consecutive = true;
        for (int r = 0; r < R; ++r)
            consecutive = consecutive && envelopeRows[r] == envelopeRows[0] + r * cBands &&
                          resultRows[r] == resultRows[0] + r * cBands &&
                          columns[r] == columns[0] + r;
        if (allOn && consecutive)
            writeRunsWith<R, true, true>(rows, envelopeRows, resultRows, columns, stride, count,
                                         age, delayed, delayedStride, withResult);
        else if (allOn)
            writeRunsWith<R, true, false>(rows, envelopeRows, resultRows, columns, stride, count,
                                          age, delayed, delayedStride, withResult);
        else
            writeRunsWith<R, false, false>(rows, envelopeRows, resultRows, columns, stride, count,
                                           age, delayed, delayedStride, withResult);
    }

    // writeRun() for one row, without the run's set-up; returns the
    // delayed row.
    std::uint64_t writeOne(const float* envelopeRow, const std::int32_t* resultRow,
                           std::uint32_t bandsOn, std::uint32_t age)
    {
        if (bandsOn != maskedBands)
            setMasks(bandsOn);
        const std::uint32_t n = size;
        const std::uint32_t p = position + 1 >= n ? position + 1 - n : position + 1;
        Word words[cEnvelopeWords];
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

    // The writer: the loudest envelope of band l over `length` rows from
    // `firstAge` on (length <= size - firstAge), newest first, up to and
    // including the first row whose result is -1; 0 for none.
    float peakOf(int l, std::uint32_t firstAge, std::uint32_t length) const
    {
        const std::uint32_t n = size;
        std::uint32_t slot = slotOf(firstAge, position);
#if defined(__SSE2__)
        // Four bands' envelopes at a time (the half row that holds band l),
        // in stretches that do not wrap. The vector maximum keeps the
        // running peak where the new value is not greater (equal, or not a
        // number), as the comparison below does.
        const float* const envelopeFloats = reinterpret_cast<const float*>(envelopes) + (l / 4) * 4;
        const unsigned char* const triggerBytes =
            reinterpret_cast<const unsigned char*>(triggers) + l;
        constexpr std::size_t cEnvelopeRow = cEnvelopeWords * cWordBytes / sizeof(float);
        constexpr std::size_t cTriggerRow = cTriggerWords * cWordBytes;
        __m128 peak = _mm_setzero_ps();
        for (std::uint32_t rest = length; rest != 0;)
        {
            const std::uint32_t stretch = rest < slot + 1 ? rest : slot + 1;
            const float* e = envelopeFloats + std::size_t(slot) * cEnvelopeRow;
            const unsigned char* t = triggerBytes + std::size_t(slot) * cTriggerRow;
            bool rearmed = false;
            for (std::uint32_t i = 0; i < stretch; ++i, e -= cEnvelopeRow, t -= cTriggerRow)
            {
                peak = _mm_max_ps(_mm_loadu_ps(e), peak);
                if (*t == 0xff)
                {
                    rearmed = true;
                    break;
                }
            }
            if (rearmed)
                break;
            rest -= stretch;
            slot = n - 1;
        }
        float lanes[4];
        _mm_storeu_ps(lanes, peak);
        return lanes[l % 4];
#else
        const Word* const envelopeWords = envelopes + l / cFloatsPerWord;
        const Word* const triggerWords = triggers + l / cResultsPerWord;
        const int shift = 32 * (l % cFloatsPerWord);
        const int byteShift = 8 * (l % cResultsPerWord);
        float peak = 0.0f;
        for (std::uint32_t i = 0; i < length; ++i)
        {
            const std::uint32_t bits = static_cast<std::uint32_t>(
                envelopeWords[std::size_t(slot) * cEnvelopeWords] >> shift);
            float e;
            std::memcpy(&e, &bits, sizeof(e));
            if (e > peak)
                peak = e;
            if (static_cast<std::int8_t>(triggerWords[std::size_t(slot) * cTriggerWords] >>
                                         byteShift) == -1)
                break;
            slot = slot == 0 ? n - 1 : slot - 1;
        }
        return peak;
#endif
    }

    // Readers, any thread: the values at a slot (0..size - 1).
    float getEnvelopeAtSlot(int l, std::uint32_t slot) const
    {
        const Word word =
            qzLoadRelaxed(envelopes + std::size_t(slot) * cEnvelopeWords + l / cFloatsPerWord);
        const std::uint32_t bits = static_cast<std::uint32_t>(word >> (32 * (l % cFloatsPerWord)));
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    std::int32_t getTriggerAtSlot(int l, std::uint32_t slot) const
    {
        const Word word =
            qzLoadRelaxed(triggers + std::size_t(slot) * cTriggerWords + l / cResultsPerWord);
        return static_cast<std::int8_t>(word >> (8 * (l % cResultsPerWord)));
    }
    // The slot of an age (< size) counted from a newest slot.
    std::uint32_t slotOf(std::uint32_t age, std::uint32_t newest) const
    {
        return age <= newest ? newest - age : newest - age + size;
    }

    // Band l's byte of a trigger row as a result.
    static std::int32_t resultOf(std::uint64_t row, int l)
    {
        return static_cast<std::int8_t>(row >> (8 * l));
    }

private:
    // The rows the next run of `count` samples will write are asked from
    // memory now, so that they are in the cache by then: a history is
    // revisited only after a second, long after it left the cache.
    void prefetchFollowing(std::uint32_t count) const
    {
        const std::uint32_t n = size;
        const std::uint32_t p = position;
        constexpr std::uint32_t cEnvelopeRowsPerLine = cLineSize / (cEnvelopeWords * cWordBytes);
        constexpr std::uint32_t cTriggerRowsPerLine = cLineSize / (cTriggerWords * cWordBytes);
        for (std::uint32_t k = count + 1; k <= 2 * count; k += cEnvelopeRowsPerLine)
        {
            const std::uint32_t slot = p + k < n ? p + k : (p + k) % n;
            __builtin_prefetch(envelopes + std::size_t(slot) * cEnvelopeWords, 1);
        }
        for (std::uint32_t k = count + 1; k <= 2 * count; k += cTriggerRowsPerLine)
        {
            const std::uint32_t slot = p + k < n ? p + k : (p + k) % n;
            __builtin_prefetch(triggers + std::size_t(slot) * cTriggerWords, 1);
        }
    }

    // writeRuns() with the masks known to be all set (AllOn) or not, and the
    // inputs known to be consecutive or not. The
    // run goes in stretches within which no history's write or read index
    // wraps, so that the wraps are tested once per stretch.
    template <int R, bool AllOn, bool Consecutive>
    static void writeRunsWith(QzHistoryRows* const* rows, const float* const* envelopeRows,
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
                length = length < n - first ? length : n - first;
                length = length < n - read ? length : n - read;
                envelopeTo[r] = rows[r]->envelopes + std::size_t(first) * cEnvelopeWords;
                triggerTo[r] = rows[r]->triggers + std::size_t(first) * cTriggerWords;
                triggerFrom[r] = rows[r]->triggers + std::size_t(read) * cTriggerWords;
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
                        const float* const from =
                            Consecutive ? e + r * cBands
                                        : envelopeRows[r] + std::size_t(j + i) * stride;
                        Word* const row = envelopeTo[r] + std::size_t(i) * cEnvelopeWords;
#pragma GCC unroll 8
                        for (int w = 0; w < cEnvelopeWords; ++w)
                            qzStoreRelaxed(
                                row + w, AllOn ? wordAt(from, w)
                                               : maskedWordAt(from, w, &rows[r]->envelopeMask[w]));
                    }
                }
            }
            const std::int32_t* results = resultRows[0] + std::size_t(j) * stride;
            std::uint64_t* d = delayed + std::size_t(j) * delayedStride;
#if defined(__SSE2__)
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
                        storeRow(triggerTo[r] + std::size_t(i) * cTriggerWords,
                                 packResultsVector(in + r * cBands));
                        // After the write: with an age of 0 the row read is
                        // this one.
                        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                            triggerFrom[r] + std::size_t(i) * cTriggerWords));
                        _mm_storel_epi64(
                            reinterpret_cast<__m128i*>(out + std::size_t(i) * delayedStride + r),
                            old);
                        any = _mm_or_si128(any, old);
                    }
                    some |= std::uint64_t(_mm_movemask_epi8(
                                              _mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xffff)
                            << i;
                }
                // Samples j to j + length - 1, all below 64.
                some <<= j;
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
                    const std::int32_t* const in =
                        Consecutive ? results + r * cBands
                                    : resultRows[r] + std::size_t(j + i) * stride;
                    std::uint64_t* const out = Consecutive ? d + columns[0] + r : d + columns[r];
                    Word* const to = triggerTo[r] + std::size_t(i) * cTriggerWords;
                    const Word* const from = triggerFrom[r] + std::size_t(i) * cTriggerWords;
#if defined(__SSE2__)
                    const __m128i packed = packResultsVector(in);
                    // After the write: with an age of 0 the row read is this one.
                    if (AllOn)
                    {
                        storeRow(to, packed);
                        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), old);
                        any = _mm_or_si128(any, old);
                    }
                    else
                    {
                        const __m128i mask =
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&rows[r]->resultMask));
                        storeRow(to, _mm_and_si128(packed, mask));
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
                const bool some =
                    _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xffff;
#else
                const bool some = any != 0;
#endif
                withResult[(j + i) / 32] |= static_cast<std::uint32_t>(some) << ((j + i) % 32);
            }
            for (int r = 0; r < R; ++r)
                p[r] += length - 1;
            j += length;
        }
        for (int r = 0; r < R; ++r)
            qzStoreRelaxed(&rows[r]->position, p[r]);
    }

    // The masks of writeRun() for the bands that are on.
    void setMasks(std::uint32_t bandsOn)
    {
        for (int w = 0; w < cEnvelopeWords; ++w)
        {
            Word mask = 0;
            for (int f = 0; f < cFloatsPerWord; ++f)
                mask |= (bandsOn >> (w * cFloatsPerWord + f) & 1) != 0
                            ? Word{0xffffffff} << (32 * f)
                            : 0;
            envelopeMask[w] = mask;
        }
        resultMask = 0;
        for (int l = 0; l < cBands; ++l)
            resultMask |= (bandsOn >> l & 1) != 0 ? std::uint64_t{0xff} << (8 * l) : 0;
        maskedBands = bandsOn;
    }

    static constexpr std::size_t cPageSize = 4096;
    static constexpr std::size_t cLineSize = 64;
    static constexpr std::uint32_t cLinesPerPage = cPageSize / cLineSize;

    static Word* placed(Word* block, std::uint32_t staggerLines)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t page = (address + cPageSize - 1) / cPageSize * cPageSize;
        return block + (page - address) / cWordBytes + staggerLines * cLineSize / cWordBytes;
    }

#if defined(__SSE2__)
    // Eight results (+1, -1, 0) as the low eight bytes, band 0 lowest.
    static __m128i packResultsVector(const std::int32_t* results)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(results));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(results + 4));
        return _mm_packs_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
    }

    // The low eight bytes of a vector as the words of a trigger row.
    static void storeRow(Word* at, __m128i row)
    {
#if defined(__x86_64__)
        qzStoreRelaxed(at, static_cast<Word>(_mm_cvtsi128_si64(row)));
#else
        // Through memory, which the compiler turns into one vector store.
        Word word;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&word), row);
        qzStoreRelaxed(at, word);
#endif
    }
#endif

    // Eight results (+1, -1, 0) as the bytes of a word, band 0 lowest.
    static std::uint64_t packResults(const std::int32_t* results)
    {
#if defined(__SSE2__)
        std::uint64_t word;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&word), packResultsVector(results));
        return word;
#else
        std::uint64_t word = 0;
        for (int l = 0; l < cBands; ++l)
            word |= std::uint64_t(static_cast<std::uint8_t>(results[l])) << (8 * l);
        return word;
#endif
    }

    // Word w of a row of floats.
    static Word wordAt(const float* row, int w)
    {
        Word word;
        std::memcpy(&word, row + w * cFloatsPerWord, sizeof(word));
        return word;
    }

    // Word w of a row of floats and the mask.
    static Word maskedWordAt(const float* row, int w, const Word* mask)
    {
#if defined(__SSE2__) && !defined(__x86_64__)
        // In a vector register: a word wider than the processor's, made in
        // two of its registers, would go through the stack to be stored.
        const __m128i word = _mm_and_si128(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + w * cFloatsPerWord)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask)));
        Word masked;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&masked), word);
        return masked;
#else
        return wordAt(row, w) & *mask;
#endif
    }

    // A trigger row of eight bytes as its words, the low bands first.
    static void storeRow(Word* at, std::uint64_t row)
    {
        for (int w = 0; w < cTriggerWords; ++w)
            qzStoreRelaxed(at + w, static_cast<Word>(row >> (8 * cWordBytes * w)));
    }

    Word* envelopeBlock = nullptr; // the allocations
    Word* triggerBlock = nullptr;
    Word* envelopes = nullptr; // rows of cEnvelopeWords words
    Word* triggers = nullptr;  // rows of cTriggerWords words
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    // The writer's masks for the bands in maskedBands.
    Word envelopeMask[cEnvelopeWords] = {};
    std::uint64_t resultMask = 0;
    std::uint32_t maskedBands = 0;
};

// One band's column of a QzHistoryRows as a history of its own: for tests
// and tools, never concurrently with processing. Without rows it has size 0.
template <typename T> class QzHistoryColumn
{
public:
    QzHistoryColumn() = default;
    QzHistoryColumn(const QzHistoryRows* rows, int lane) : rows(rows), lane(lane) {}

    std::uint32_t getSize() const { return rows != nullptr ? rows->getSize() : 0; }
    std::uint32_t getPosition() const { return rows != nullptr ? rows->getPosition() : 0; }
    // The first row of the rows this column lies in.
    const void* getData() const
    {
        if (rows == nullptr)
            return nullptr;
        return std::is_floating_point<T>::value ? rows->getEnvelopeData() : rows->getTriggerData();
    }
    // The value written `age` writes ago; throws "Index out of bounds" for
    // age >= size.
    T get(std::uint32_t age) const
    {
        if (age >= getSize())
            throw QzException("Index out of bounds");
        const std::uint32_t slot = rows->slotOf(age, rows->getPosition());
        if constexpr (std::is_floating_point<T>::value)
            return rows->getEnvelopeAtSlot(lane, slot);
        else
            return rows->getTriggerAtSlot(lane, slot);
    }

private:
    const QzHistoryRows* rows = nullptr;
    int lane = 0;
};

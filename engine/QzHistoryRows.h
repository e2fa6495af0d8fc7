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

    // The writer's operations, from writeRun() to peakOf(), and their
    // helpers below are defined in QzHistoryRowsWriter.h, which the engine's
    // run loop alone includes.
    //
    // The writer. count rows, row j from envelopeRows[j * stride + 0..7]
    // and resultRows[j * stride + 0..7]; bands whose bit is clear in
    // `bandsOn` (bit l: band l) are written as 0. After each row, the
    // trigger row of the given age (one byte per band, band 0 lowest, only
    // the bands on) is stored in delayed[j * delayedStride]. The caller
    // guarantees storage and age < size.
    void writeRun(const float* envelopeRows, const std::int32_t* resultRows, std::size_t stride,
                  std::uint32_t count, std::uint32_t bandsOn, std::uint32_t age,
                  std::uint64_t* delayed, std::size_t delayedStride);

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
                          std::uint32_t* withResult);

    // writeRun() for one row, without the run's set-up; returns the
    // delayed row.
    std::uint64_t writeOne(const float* envelopeRow, const std::int32_t* resultRow,
                           std::uint32_t bandsOn, std::uint32_t age);

    // The writer: the loudest envelope of band l over `length` rows from
    // `firstAge` on (length <= size - firstAge), newest first, up to and
    // including the first row whose result is -1; 0 for none.
    float peakOf(int l, std::uint32_t firstAge, std::uint32_t length) const;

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
    void prefetchFollowing(std::uint32_t count) const;

    // writeRuns() with the masks known to be all set (AllOn) or not, and the
    // inputs known to be consecutive or not. The
    // run goes in stretches within which no history's write or read index
    // wraps, so that the wraps are tested once per stretch.
    template <int R, bool AllOn, bool Consecutive>
    static void writeRunsWith(QzHistoryRows* const* rows, const float* const* envelopeRows,
                              const std::int32_t* const* resultRows, const int* columns,
                              std::size_t stride, std::uint32_t count, std::uint32_t age,
                              std::uint64_t* delayed, std::size_t delayedStride,
                              std::uint32_t* withResult);

    // The masks of writeRun() for the bands that are on.
    void setMasks(std::uint32_t bandsOn);

    static constexpr std::size_t cPageSize = 4096;
    static constexpr std::size_t cLineSize = 64;
    static constexpr std::uint32_t cLinesPerPage = cPageSize / cLineSize;

    static Word* placed(Word* block, std::uint32_t staggerLines)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t page = (address + cPageSize - 1) / cPageSize * cPageSize;
        return block + (page - address) / cWordBytes + staggerLines * cLineSize / cWordBytes;
    }

    // Eight results (+1, -1, 0) as the bytes of a word, band 0 lowest.
    static std::uint64_t packResults(const std::int32_t* results);

    // Word w of a row of floats.
    static Word wordAt(const float* row, int w);

    // Word w of a row of floats and the mask.
    static Word maskedWordAt(const float* row, int w, const Word* mask);

    // A trigger row of eight bytes as its words, the low bands first.
    static void storeRow(Word* at, std::uint64_t row);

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

// Fixed-size circular history, read by age: get(0) is the newest element,
// get(i) the one written i writes ago. Only resize() allocates.
//
// Threads: one writer (the audio thread). Slots and the position are written
// as relaxed atomic words and read as such by get(), getUnchecked() and
// getAtSlot(), so other threads (displays) may read while it writes and see
// every value whole; a reader sees values of neighbouring writes mixed. The
// write operations read plainly what only their own thread writes. resize()
// and the destructor free storage and must not overlap any reader: the
// trigger engine keeps replaced histories alive for readers that may still
// hold them.
#pragma once

#include "QzException.h"
#include "QzRelaxedWord.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

template <typename T> class QzRingBuffer
{
public:
    QzRingBuffer() = default;
    virtual ~QzRingBuffer() { delete[] block; }

    QzRingBuffer(const QzRingBuffer& other) : clearValue(other.clearValue)
    {
        if (other.data != nullptr)
        {
            allocate(other.size, other.stagger);
            for (std::uint32_t i = 0; i < other.size; ++i)
                data[i] = other.getAtSlot(i);
            size = other.size;
            position = other.getPosition();
        }
    }

    QzRingBuffer& operator=(const QzRingBuffer& other)
    {
        if (this != &other)
        {
            QzRingBuffer copy(other);
            swap(copy);
        }
        return *this;
    }

    // Storage for n slots, contents undefined until clear(). A resize to the
    // current size and stagger keeps the contents. Throws "Buffer size should
    // be > 0" for n = 0 and "Out of memory" if the storage cannot be had;
    // either way the buffer stays exactly as it was (storage, size and
    // position).
    //
    // Slot 0 lies `staggerLines` cache lines (modulo a page) past a page
    // boundary. Buffers that are written in step all write the same slot at
    // the same time; at equal offsets within their pages those slots would
    // compete for one cache set, so their owner gives each its own stagger.
    void resize(std::uint32_t n, std::uint32_t staggerLines = 0)
    {
        if (n == 0)
            throw QzException("Buffer size should be > 0");
        staggerLines %= cLinesPerPage;
        if (data == nullptr || n != size || staggerLines != stagger)
            allocate(n, staggerLines);
        size = n;
        position = 0;
    }

    // Advances, then stores, so `position` always names the newest slot.
    // Without storage nothing is written.
    void write(T value)
    {
        if (data == nullptr)
            return;
        writeUnchecked(value);
    }

    // Throws "Index out of bounds" for age >= size.
    T get(std::uint32_t age) const
    {
        checkAge(age);
        return getUnchecked(age);
    }

    // For the per-sample path: the caller guarantees storage and age < size.
    void writeUnchecked(T value)
    {
        std::uint32_t next = position + 1;
        next = next >= size ? next - size : next;
        qzStoreRelaxed(data + next, value);
        qzStoreRelaxed(&position, next);
    }
    // writeUnchecked(value), then getUnchecked(age), without reloading the
    // position from memory.
    T writeThenGetUnchecked(T value, std::uint32_t age)
    {
        std::uint32_t next = position + 1;
        next = next >= size ? next - size : next;
        qzStoreRelaxed(data + next, value);
        qzStoreRelaxed(&position, next);
        return data[age <= next ? next - age : next - age + size];
    }
    // count writes of values[0], values[stride], values[2 * stride], ...;
    // after each, the element of the given age is stored in
    // delayed[k * stride] when delayed is not null. The position stays in a
    // register over the run.
    void writeRunUnchecked(const T* values, std::size_t stride, std::uint32_t count,
                           std::uint32_t age = 0, T* delayed = nullptr)
    {
        std::uint32_t p = position;
        const std::uint32_t n = size;
        T* const d = data;
        // The slots the next run of the same length will write are asked
        // from memory now, so that they are in the cache by then: a history
        // is revisited only after a second, long after it left the cache.
        constexpr std::uint32_t cPerLine = 64 / sizeof(T);
        for (std::uint32_t k = count + 1; k <= 2 * count; k += cPerLine)
        {
            const std::uint32_t slot = p + k;
            __builtin_prefetch(d + (slot < n ? slot : slot % n), 1);
        }
        // In stretches that neither the writes nor the reads wrap within, so
        // that the wrap is tested once per stretch, not per element.
        for (std::uint32_t k = 0; k < count;)
        {
            const std::uint32_t first = p + 1 >= n ? p + 1 - n : p + 1;
            std::uint32_t length = count - k < n - first ? count - k : n - first;
            T* const to = d + first;
            const T* const from = values + k * stride;
            // Unrolled by hand: the compiler leaves loops of atomic stores
            // as they are.
            if (delayed != nullptr)
            {
                const std::uint32_t read = age <= first ? first - age : first - age + n;
                length = length < n - read ? length : n - read;
                const T* const back = d + read;
                T* out = delayed + k * stride;
                const T* in = from;
                std::uint32_t i = 0;
                for (; i + 4 <= length; i += 4, in += 4 * stride, out += 4 * stride)
                {
                    // Each read after its write: with an age below 4 the
                    // read slot is one this step writes.
                    qzStoreRelaxed(to + i, in[0]);
                    out[0] = back[i];
                    qzStoreRelaxed(to + i + 1, in[stride]);
                    out[stride] = back[i + 1];
                    qzStoreRelaxed(to + i + 2, in[2 * stride]);
                    out[2 * stride] = back[i + 2];
                    qzStoreRelaxed(to + i + 3, in[3 * stride]);
                    out[3 * stride] = back[i + 3];
                }
                for (; i < length; ++i, in += stride, out += stride)
                {
                    qzStoreRelaxed(to + i, *in);
                    *out = back[i];
                }
            }
            else
            {
                const T* in = from;
                std::uint32_t i = 0;
                for (; i + 4 <= length; i += 4, in += 4 * stride)
                {
                    qzStoreRelaxed(to + i, in[0]);
                    qzStoreRelaxed(to + i + 1, in[stride]);
                    qzStoreRelaxed(to + i + 2, in[2 * stride]);
                    qzStoreRelaxed(to + i + 3, in[3 * stride]);
                }
                for (; i < length; ++i, in += stride)
                    qzStoreRelaxed(to + i, *in);
            }
            p = first + length - 1;
            k += length;
        }
        qzStoreRelaxed(&position, p);
    }
    T getUnchecked(std::uint32_t age) const
    {
        const std::uint32_t p = qzLoadRelaxed(&position);
        return qzLoadRelaxed(data + (age <= p ? p - age : p - age + size));
    }
    // The element at a position (0..size - 1) rather than an age: readers on
    // other threads take the position once and read against it.
    T getAtSlot(std::uint32_t slot) const { return qzLoadRelaxed(data + slot); }

    // Position 0 and every slot set to the clear value.
    void clear()
    {
        qzStoreRelaxed(&position, std::uint32_t{0});
        for (std::uint32_t i = 0; i < size; ++i)
            qzStoreRelaxed(data + i, clearValue);
    }

    void setClearValue(T value) { clearValue = value; }
    T getClearValue() const { return clearValue; }
    std::uint32_t getSize() const { return size; }
    std::uint32_t getPosition() const { return qzLoadRelaxed(&position); }
    const T* getData() const { return data; }

private:
    static constexpr std::size_t cPageSize = 4096;
    static constexpr std::size_t cLineSize = 64;
    static constexpr std::uint32_t cLinesPerPage = cPageSize / cLineSize;
    static_assert(cLineSize % sizeof(T) == 0, "slots that tile a cache line");

    // Replaces the storage with room for n slots at the given stagger; on
    // failure nothing changes.
    void allocate(std::uint32_t n, std::uint32_t staggerLines)
    {
        // A page of lead room, for the alignment and the stagger.
        const std::size_t lead = (cPageSize + staggerLines * cLineSize) / sizeof(T);
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) - lead)
            throw QzException("Out of memory");
        T* fresh = new (std::nothrow) T[n + lead];
        if (fresh == nullptr)
            throw QzException("Out of memory");
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(fresh);
        const std::uintptr_t page = (address + cPageSize - 1) / cPageSize * cPageSize;
        delete[] block;
        block = fresh;
        data = fresh + (page - address) / sizeof(T) + staggerLines * cLineSize / sizeof(T);
        stagger = staggerLines;
    }

    void checkAge(std::uint32_t age) const
    {
        if (age >= size)
            throw QzException("Index out of bounds");
    }

    void swap(QzRingBuffer& other) noexcept
    {
        std::swap(block, other.block);
        std::swap(data, other.data);
        std::swap(stagger, other.stagger);
        std::swap(position, other.position);
        std::swap(size, other.size);
        std::swap(clearValue, other.clearValue);
    }

    T* block = nullptr; // the allocation; data points into it
    T* data = nullptr;
    std::uint32_t stagger = 0;
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    T clearValue{};
};

// Relaxed atomic access of one word of plain storage: a plain move on the
// processors this runs on, and no data race for a reader on another thread.
#pragma once

template <typename W> inline void qzStoreRelaxed(W* at, W value)
{
    __atomic_store(at, &value, __ATOMIC_RELAXED);
}

template <typename W> inline W qzLoadRelaxed(const W* at)
{
    W value;
    __atomic_load(at, &value, __ATOMIC_RELAXED);
    return value;
}

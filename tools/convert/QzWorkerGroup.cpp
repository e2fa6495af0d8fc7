/*
 * Shares one task among a fixed set of threads. run() publishes the task's address and a new round
 * number under the mutex, does part 0 itself and waits until the workers have counted running down
 * to 0. Calls to run() must not overlap, because they share job, round and running.
 */
#include "QzWorkerGroup.h"

QzWorkerGroup::QzWorkerGroup(int parts) : parts(parts < 1 ? 1 : parts)
{
    threads.reserve(static_cast<std::size_t>(this->parts - 1));
    try
    {
        for (int p = 1; p < this->parts; ++p)
            threads.emplace_back(&QzWorkerGroup::work, this, p);
    }
    catch (...)
    {
        // No destructor runs after a throwing constructor, and destroying a joinable thread would
        // end the program.
        stop();
        throw;
    }
}

QzWorkerGroup::~QzWorkerGroup()
{
    stop();
}

void QzWorkerGroup::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    started.notify_all();
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
    threads.clear();
}

void QzWorkerGroup::run(const std::function<void(int)>& task)
{
    if (threads.empty())
    {
        task(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        job = &task;
        running = static_cast<int>(threads.size());
        ++round;
    }
    started.notify_all();
    task(0);
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return running == 0; });
    job = nullptr;
}

void QzWorkerGroup::work(int part)
{
    unsigned long seen = 0;
    for (;;)
    {
        const std::function<void(int)>* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Comparing rounds catches a start signalled before this thread began to wait.
            started.wait(lock, [&] { return stopping || round != seen; });
            if (stopping)
                return;
            seen = round;
            task = job;
        }
        (*task)(part);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (--running == 0)
                finished.notify_one();
        }
    }
}

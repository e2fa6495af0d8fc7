// A fixed group of threads that run one job together, again and again: the
// caller's thread takes part 0, each worker thread one of the other parts,
// and run() returns when every part is done.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QzWorkerGroup
{
public:
    // parts - 1 threads are started; 1 part runs everything on the caller.
    explicit QzWorkerGroup(int parts);
    ~QzWorkerGroup();
    QzWorkerGroup(const QzWorkerGroup&) = delete;
    QzWorkerGroup& operator=(const QzWorkerGroup&) = delete;

    int getParts() const { return parts; }

    // Calls job(p) once for every part p. The job must not throw.
    void run(const std::function<void(int part)>& job);

private:
    void work(int part);
    void stop();

    const int parts;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable started;
    std::condition_variable finished;
    const std::function<void(int)>* job = nullptr;
    unsigned long round = 0;
    int running = 0;
    bool stopping = false;
};

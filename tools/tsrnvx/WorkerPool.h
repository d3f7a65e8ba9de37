#pragma once
// One small pool of threads serves the channels of every mount: each thread
// waits on all of them at once (epoll) and takes one request at a time from
// whichever has one. A channel is read by one thread at a time (one-shot
// readiness, re-armed as soon as a request is taken), so requests of one
// mount are still served in parallel.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct epoll_event;
struct fuse_session;

namespace tsrn::vx {

class WorkerPool {
  public:
    struct Channel {
        fuse_session* session = nullptr;
        std::uint64_t id = 0;
        // The kernel ended the connection: nothing more will be read from it.
        std::atomic<bool> finished{false};
        int busy = 0;  // threads working on it; guarded by the pool's mutex
    };

    explicit WorkerPool(unsigned threads = DefaultThreads());
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    static unsigned DefaultThreads();

    // Starts serving a mounted session.
    std::shared_ptr<Channel> Add(fuse_session* session);
    // Stops serving it; true once no thread works on it any more, after which
    // the session may be destroyed.
    [[nodiscard]] bool Remove(Channel& channel);

  private:
    // After a request, one worker keeps looking for the next for this long
    // before it sleeps. A program working through many small files sends
    // its next request within microseconds, and waking a sleeping worker
    // costs more than serving it (2 cores, a VM: 10,000 creates of 4 KiB
    // took 3.2-3.7 s without lingering and 2.1-2.6 s with it). At most one
    // worker lingers, and only after work, so an idle driver never spins.
    // Where requests come far apart, lingering stops after a few that found
    // nothing and is tried again once in a while: 2,000 requests 1 ms apart
    // cost the driver 0.04 s of CPU either way, 0.13 s had every one
    // lingered.
    static constexpr int kLingerMicroseconds = 50;
    static constexpr unsigned kFruitlessLingers = 4;
    static constexpr unsigned kLingerProbeEvery = 32;

    void Work();
    // Waits for the next readiness: first by looking for kLingerMicroseconds
    // when `linger`, then asleep.
    int WaitForEvent(epoll_event& event, bool linger);
    // Whether a worker that has just served its `served`-th request lingers.
    bool StartLingering(unsigned served);
    std::shared_ptr<Channel> Take(std::uint64_t id);
    void Done(Channel& channel);
    void Rearm(const Channel& channel);

    int epoll_ = -1;
    int stop_ = -1;  // an eventfd, signalled once at the end
    std::mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<Channel>> channels_;
    std::uint64_t nextId_ = 1;
    std::vector<std::thread> threads_;
    std::atomic<bool> lingering_{false};         // a worker is looking instead of sleeping
    std::atomic<unsigned> fruitlessLingers_{0};  // in a row
};

}  // namespace tsrn::vx

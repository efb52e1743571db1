/*
 * Makes one map per seed on several threads, the calling thread among them. Workers draw indices
 * from one shared counter, so whoever finishes a map early takes the next seed. Each works in a
 * single world from the pool, setting the seed in its tables before each map, and returns it at
 * the end unless a map failed. The first exception keeps further maps from starting and reaches
 * the caller once the threads have joined.
 */
#include "session/seed_batch.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "system/parallel.h"

namespace orvane::session {

namespace {

// While any batch runs, each map is made on one thread; the last batch to end gives back the
// number of threads there was before the first began.
class TOneThreadPerMap {
 public:
  TOneThreadPerMap() {
    const std::lock_guard lock(mutex_);
    // Saved only as the count leaves 0: if 8 threads were set, a batch starting during another
    // would read 1 here and lose the 8 to restore.
    if (running_++ == 0) before_ = WorkerCount();
    SetWorkerCount(1);
  }
  ~TOneThreadPerMap() {
    const std::lock_guard lock(mutex_);
    if (--running_ == 0) SetWorkerCount(before_);
  }
  TOneThreadPerMap(const TOneThreadPerMap&) = delete;
  TOneThreadPerMap& operator=(const TOneThreadPerMap&) = delete;

 private:
  static inline std::mutex mutex_;
  static inline int running_ = 0;
  static inline int before_ = 0;
};

}  // namespace

THugePtr<TWorld> TWorldPool::Take() {
  {
    const std::lock_guard lock(mutex_);
    if (!worlds_.empty()) {
      THugePtr<TWorld> world = std::move(worlds_.back());
      worlds_.pop_back();
      return world;
    }
  }
  // Made with the lock released, so a slow allocation holds up no other thread.
  return NewWorld();
}

void TWorldPool::Keep(THugePtr<TWorld> world) {
  const std::lock_guard lock(mutex_);
  worlds_.push_back(std::move(world));
}

void ForEachSeed(const TTables& tables, const TRandom& rng, std::span<const int> seeds,
                 const TSeedJobs& jobs) {
  const int count = static_cast<int>(seeds.size());
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex reports;
  int done = 0;
  const auto stopped = [&] { return failed.load() || (jobs.Stop != nullptr && jobs.Stop->load()); };

  TWorldPool ownPool;
  TWorldPool& pool = jobs.Worlds != nullptr ? *jobs.Worlds : ownPool;
  const int workers = std::min(WorkerCount(), count);
  std::optional<TOneThreadPerMap> oneThreadPerMap;
  // Comes after WorkerCount() is read for workers, since it sets that count to 1. A single seed
  // gives one worker, and its map keeps all the threads.
  if (workers > 1) oneThreadPerMap.emplace();
  const auto work = [&] {
    try {
      THugePtr<TWorld> world = pool.Take();
      world->Tables = tables;
      world->Rng = rng;
      for (int i = next.fetch_add(1); i < count && !stopped(); i = next.fetch_add(1)) {
        const auto index = static_cast<std::size_t>(i);
        world->Tables.CurrentSettings[RowSeed].Value = seeds[index];
        jobs.Make(index, *world);
        const std::lock_guard lock(reports);
        ++done;
        if (jobs.Done) jobs.Done(done);
      }
      pool.Keep(std::move(world));  // a world whose map failed is let go
    } catch (...) {
      const std::lock_guard lock(reports);
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (int j = 1; j < workers; ++j) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the workers running take the seeds
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  // With the helpers joined nothing else writes failure, so no lock is needed.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orvane::session

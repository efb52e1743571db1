// A batch of seeds: every seed's map is made once, in a world set to that seed, on as many threads
// as there are workers; progress is told in order; a stop or a failure ends it before the next map.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "session/seed_batch.h"
#include "system/parallel.h"

namespace orvane::session {
namespace {

std::vector<int> SeedsFrom(int first, int count) {
  std::vector<int> seeds(static_cast<std::size_t>(count));
  std::iota(seeds.begin(), seeds.end(), first);
  return seeds;
}

TEST(ForEachSeed, MakesEverySeedOnceInAWorldOfThatSeedAndCountsInOrder) {
  for (int workers : {1, 2, 3}) {
    SetWorkerCount(workers);
    const std::vector<int> seeds = SeedsFrom(500, 12);
    TTables tables;
    // A marker value: each world must carry the caller's tables, with the seed set on top of them.
    tables.CurrentSettings[RowWaterLevel].Value = 123;
    // Make may run on several threads at once, so the lock guards `made` and `threads`.
    std::mutex lock;
    std::vector<int> made(seeds.size(), -1);
    std::set<std::thread::id> threads;
    std::vector<int> done;
    TSeedJobs jobs;
    jobs.Make = [&](std::size_t index, TWorld& world) {
      const std::lock_guard guard(lock);
      EXPECT_EQ(made[index], -1) << "made twice";
      made[index] = world.Tables.CurrentSettings[RowSeed].Value;
      EXPECT_EQ(world.Tables.CurrentSettings[RowWaterLevel].Value, 123);
      threads.insert(std::this_thread::get_id());
    };
    // Takes no lock, so this relies on ForEachSeed never making two Done calls at the same time.
    jobs.Done = [&](int count) { done.push_back(count); };
    ForEachSeed(tables, TRandom{}, seeds, jobs);
    EXPECT_EQ(made, seeds) << workers;
    EXPECT_EQ(done, SeedsFrom(1, 12)) << workers;
    // An upper bound only, since one quick worker may take seeds before another gets its first.
    EXPECT_LE(threads.size(), static_cast<std::size_t>(workers));
    EXPECT_EQ(WorkerCount(), workers) << "the batch gives back the worker count it found";
  }
  SetWorkerCount(0);
}

TEST(ForEachSeed, AStopOrAFailureEndsItBeforeTheNextMap) {
  SetWorkerCount(2);
  const std::vector<int> seeds = SeedsFrom(0, 16);
  std::atomic<bool> stop{false};
  std::atomic<int> made{0};
  TSeedJobs stopping;
  stopping.Stop = &stop;
  // Each of the two workers can have begun one map before seeing the flag, so one or two are made.
  stopping.Make = [&](std::size_t, TWorld&) {
    ++made;
    stop = true;
  };
  ForEachSeed(TTables{}, TRandom{}, seeds, stopping);
  EXPECT_GE(made.load(), 1);
  EXPECT_LE(made.load(), 2) << "only the maps begun before the stop";

  made = 0;
  TSeedJobs failing;
  // Seed 0 throws at once while other maps take 20 ms each, which leaves time for the failure to
  // be noticed long before all 16 are begun.
  failing.Make = [&](std::size_t index, TWorld&) {
    ++made;
    if (index == 0) throw std::runtime_error("seed 0 failed");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a map takes a while
  };
  EXPECT_THROW(ForEachSeed(TTables{}, TRandom{}, seeds, failing), std::runtime_error);
  EXPECT_LT(made.load(), 16);
  SetWorkerCount(0);
}

TEST(ForEachSeed, AWorldPoolLendsTheSameWorldToTheNextBatch) {
  SetWorkerCount(1);
  TWorldPool pool;
  // Gives the addresses of the worlds one batch used. They are only compared, never read through,
  // after the batch ends.
  const auto worldsOf = [&] {
    std::set<const TWorld*> worlds;
    TSeedJobs jobs;
    jobs.Worlds = &pool;
    jobs.Make = [&](std::size_t, TWorld& world) { worlds.insert(&world); };
    ForEachSeed(TTables{}, TRandom{}, SeedsFrom(0, 4), jobs);
    return worlds;
  };
  // With one worker a batch needs a single world; the pool outlives both batches, so the second
  // must be lent that same address.
  const std::set<const TWorld*> first = worldsOf();
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(worldsOf(), first);
  SetWorkerCount(0);
}

}  // namespace
}  // namespace orvane::session

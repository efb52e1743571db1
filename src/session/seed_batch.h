// Maps of many seeds in one process: one map per seed, made side by side on the cores, each in a
// world of its own, so that every map is the bits a run of its own would make. The tool's batch
// (--seeds) and the window's seed browser both make their maps here.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "model/random.h"
#include "model/tables.h"
#include "session/world.h"

namespace orvane::session {

// Worlds kept from one batch for the next: a new world's memory costs a page fault at its first touch
// (more than making a small map), which a kept one has paid already. Safe from any thread.
class TWorldPool {
 public:
  // A kept world, or a new one when none is kept.
  THugePtr<TWorld> Take();
  void Keep(THugePtr<TWorld> world);

 private:
  std::mutex mutex_;
  std::vector<THugePtr<TWorld>> worlds_;
};

struct TSeedJobs {
  // Makes the map of seeds[index] in `world`: its tables and random source are the batch's, with
  // "Seed" set to that seed. Called on any of the batch's threads, each with a world of its own.
  std::function<void(std::size_t index, TWorld& world)> Make;
  // Told after each map, from one thread at a time: how many maps are done.
  std::function<void(int done)> Done;
  // When set and true, no further map is begun.
  const std::atomic<bool>* Stop = nullptr;
  // Where each thread's world comes from and goes back to; without one, each batch makes its own.
  TWorldPool* Worlds = nullptr;
};

// Runs jobs.Make for every seed, one map per core at a time, each map on one thread (the maps
// themselves are the parts). Throws what Make threw for the first seed that failed; the maps not
// begun by then are not made.
void ForEachSeed(const TTables& tables, const TRandom& rng, std::span<const int> seeds,
                 const TSeedJobs& jobs);

}  // namespace orvane::session

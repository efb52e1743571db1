// Work split over the processor's cores, for passes whose parts are independent of each other: the
// result never depends on how many threads ran or which took which part.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane {

namespace parallel_detail {
inline std::atomic<int> workerLimit{0};
}  // namespace parallel_detail

// The threads a pass may use: one per core, or as many as SetWorkerCount asked for.
inline int WorkerCount() {
  const int limit = parallel_detail::workerLimit.load(std::memory_order_relaxed);
  return limit > 0 ? limit : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Fixes the number of threads a pass may use (0: one per core). Results never depend on it.
inline void SetWorkerCount(int count) {
  parallel_detail::workerLimit.store(count, std::memory_order_relaxed);
}

// Every thread the program starts follows one rule: when the system has no thread to give (too many
// threads, or no address space for a stack), the thread that asked does the work itself. One thread
// fewer, the same result, never a failed run.

// Starts work() on a thread of its own and returns the future of its result; when no thread can be
// had, does the work here before returning, and the future is ready.
template <typename Work>
auto StartTask(Work work) -> std::future<std::invoke_result_t<Work&>> {
  using TResult = std::invoke_result_t<Work&>;
  // Shared, so that a thread that fails to start leaves the work to be done here.
  const auto shared = std::make_shared<Work>(std::move(work));
  const auto call = [shared]() -> TResult { return (*shared)(); };
  try {
    return std::async(std::launch::async, call);
  } catch (const std::system_error&) {
    std::packaged_task<TResult()> here(call);
    std::future<TResult> result = here.get_future();
    here();
    return result;
  }
}

// Starts work() on a thread of its own and returns the thread; when no thread can be had, does the
// work here before returning, and the returned thread is not joinable.
template <typename Work>
std::jthread StartThread(Work work) {
  const auto shared = std::make_shared<Work>(std::move(work));
  try {
    return std::jthread([shared] { (*shared)(); });
  } catch (const std::system_error&) {
    (*shared)();
    return {};
  }
}

// Calls run(begin, end) over consecutive parts of [0, count) covering it once, on up to
// WorkerCount() threads, when count is at least `worthSplitting`; otherwise once, here. Returns
// when every part is done; the first exception thrown by a part is rethrown here.
template <typename Run>
void ForEachPart(int count, int worthSplitting, Run&& run) {
  const int parts = count >= worthSplitting ? std::min(WorkerCount(), count) : 1;
  if (parts <= 1) {
    run(0, count);
    return;
  }
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  std::vector<std::thread> helpers;
  const auto part = [&](int p) {
    try {
      run(static_cast<int>(static_cast<long long>(count) * p / parts),
          static_cast<int>(static_cast<long long>(count) * (p + 1) / parts));
    } catch (...) {
      failures[static_cast<std::size_t>(p)] = std::current_exception();
    }
  };
  for (int p = 1; p < parts; ++p) {
    try {
      helpers.emplace_back(part, p);
    } catch (const std::system_error&) {
      part(p);  // no thread to be had: this one does the part
    }
  }
  part(0);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

// Calls run(i) once for every i in [0, count), on up to WorkerCount() threads that each take the
// next item as they finish one, for items of uneven cost; after each item this thread ran, calls
// between(), here, where it may report progress. Returns when every item is done; the first
// exception thrown is rethrown here (the items not yet begun are then skipped).
template <typename Run, typename Between>
void ForEachItem(int count, Run&& run, Between&& between) {
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  const std::thread::id caller = std::this_thread::get_id();
  ForEachPart(std::min(WorkerCount(), count), 2, [&](int, int) {
    const bool here = std::this_thread::get_id() == caller;
    for (int i = next.fetch_add(1); i < count && !failed.load(); i = next.fetch_add(1)) {
      try {
        run(i);
      } catch (...) {
        failed = true;
        throw;
      }
      if (here) between();
    }
  });
}

template <typename Run>
void ForEachItem(int count, Run&& run) {
  ForEachItem(count, std::forward<Run>(run), [] {});
}

// Calls run(begin, end) over runs of `length` consecutive items of [0, count) (the last may be
// shorter), each run taken by the next free thread as ForEachItem does: for passes whose cost
// differs from place to place (over the map, the sea costs little), so no thread waits long for
// another at the end.
template <typename Run>
void ForEachRun(int count, int length, Run&& run) {
  const int runs = (count + length - 1) / length;
  ForEachItem(runs, [&](int i) { run(i * length, std::min(count, (i + 1) * length)); });
}

}  // namespace orvane

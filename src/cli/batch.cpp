#include "cli/batch.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "cli/contact_sheet.h"
#include "picture/picture_file.h"
#include "render/satellite.h"
#include "session/run_request.h"
#include "session/world.h"
#include "system/parallel.h"
#include "system/write_file.h"

namespace orvane::cli {

std::vector<session::TPlan> PlanBatch(const TOptions& options) {
  std::vector<session::TPlan> plans;
  const TMapOptions& map = *options.Request.NewMap;
  for (const int seed : options.Seeds)
    plans.push_back(session::PlanFiles(RequestForSeed(options.Request, seed), map.Side,
                                       exports::TracesOf(map)));
  if (options.ContactSheet) {
    session::TPlan sheet;
    sheet.Files.push_back({*options.ContactSheet, session::TFileKind::Satellite, {}});
    plans.push_back(sheet);
  }
  return plans;
}

void RunBatch(const TOptions& options, const TTables& tables, const TRandom& rng, TStatus& status) {
  const int count = static_cast<int>(options.Seeds.size());
  std::vector<TThumbnail> thumbnails(options.ContactSheet ? options.Seeds.size() : 0);
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex reports;
  int done = 0;
  status.SetStatus("Making maps...");

  // One map per core at a time, each made on one thread: the maps themselves are the parts.
  const int jobs = std::min(WorkerCount(), count);
  const int workersBefore = WorkerCount();
  if (jobs > 1) SetWorkerCount(1);
  const auto job = [&] {
    try {
      auto world = NewWorld();
      world->Tables = tables;
      world->Rng = rng;
      TStatus quiet;
      for (int i = next.fetch_add(1); i < count && !failed.load(); i = next.fetch_add(1)) {
        const int seed = options.Seeds[static_cast<std::size_t>(i)];
        world->Tables.CurrentSettings[RowSeed].Value = seed;
        const session::TRequest request = RequestForSeed(options.Request, seed);
        const session::TPlan plan = session::PlanFiles(request, world->Map);
        session::RunRequest(*world, request, plan, quiet);
        if (options.ContactSheet) {
          const TPictureSize size = PaintSatellite(world->Map, world->Buffer, quiet);
          thumbnails[static_cast<std::size_t>(i)] = MakeThumbnail(world->Buffer, size);
        }
        const std::lock_guard lock(reports);
        status.SetProgress("Making maps...", static_cast<long double>(++done) / count);
      }
    } catch (...) {
      const std::lock_guard lock(reports);
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (int j = 1; j < jobs; ++j) {
    try {
      helpers.emplace_back(job);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the jobs running take the seeds
    }
  }
  job();
  for (std::thread& helper : helpers) helper.join();
  SetWorkerCount(workersBefore);
  if (failure) std::rethrow_exception(failure);

  if (options.ContactSheet) {
    status.SetStatus("Saving contact sheet...");
    const TRenderBuffer sheet = MakeContactSheet(thumbnails, options.Seeds);
    orvane::WriteFile(*options.ContactSheet, [&](const TByteSink& sink) {
      WritePicturePng(sheet, sheet.Width(), sheet.Height(), sink);
    });
  }
  status.SetStatus();
}

}  // namespace orvane::cli

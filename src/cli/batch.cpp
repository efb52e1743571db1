/*
 * Plans and runs one map per seed, with an optional contact sheet at the end. PlanBatch only lists
 * the files to be written, while RunBatch plans each seed again against its job's own world, runs
 * it and keeps a small picture of the result. The sheet is put together from those pictures once
 * ForEachSeed has returned.
 */
#include "cli/batch.h"

#include "cli/contact_sheet.h"
#include "picture/picture_file.h"
#include "render/satellite.h"
#include "session/run_request.h"
#include "session/seed_batch.h"
#include "session/world.h"
#include "system/write_file.h"

namespace orvane::cli {

std::vector<session::TPlan> PlanBatch(const TOptions& options) {
  std::vector<session::TPlan> plans;
  // The request must hold a New Map, as it is dereferenced here without a check.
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
  // Sized before the jobs start, so that jobs running side by side each fill only the slot of
  // their own index; empty when no sheet is wanted.
  std::vector<TThumbnail> thumbnails(options.ContactSheet ? options.Seeds.size() : 0);
  status.SetStatus("Making maps...");
  session::TSeedJobs jobs;
  jobs.Make = [&](std::size_t index, TWorld& world) {
    TStatus quiet;
    const session::TRequest request = RequestForSeed(options.Request, options.Seeds[index]);
    const session::TPlan plan = session::PlanFiles(request, world.Map);
    session::RunRequest(world, request, plan, quiet);
    if (options.ContactSheet) {
      // Painted after RunRequest, which makes the map the picture shows.
      const TPictureSize size = PaintSatellite(world.Map, world.Buffer, quiet);
      thumbnails[index] = MakeThumbnail(world.Buffer, size);
    }
  };
  jobs.Done = [&](int done) {
    // The cast keeps the division from being a whole-number one: 2 of 5 gives 0.4, not 0.
    status.SetProgress("Making maps...", static_cast<long double>(done) / count);
  };
  session::ForEachSeed(tables, rng, options.Seeds, jobs);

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

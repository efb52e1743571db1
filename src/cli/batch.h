// A batch of seeds in one process: one map per seed, built side by side on the cores, each in a
// world of its own, so that every map is the bits a run of its own would make.
#pragma once

#include <vector>

#include "cli/options.h"
#include "model/random.h"
#include "model/status.h"
#include "model/tables.h"
#include "session/plan.h"

namespace orvane::cli {

// Each seed's plan, in the order of the seeds; then the contact sheet's, if asked for.
std::vector<session::TPlan> PlanBatch(const TOptions& options);

// Makes and writes every seed's map of `options` (tables and random source as the run starts),
// then the contact sheet. `status` counts the maps done ("Making maps... 40%"); it is told from
// one thread at a time. Throws what RunRequest throws, for the first seed that failed; the maps
// not begun by then are not made.
void RunBatch(const TOptions& options, const TTables& tables, const TRandom& rng, TStatus& status);

}  // namespace orvane::cli

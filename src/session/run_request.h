// Runs a request on the world: the settings file, New Map, each view painted and saved, then the
// heightmaps, the dump and the other exports, every file in the order of its plan
// (session/plan.h). Both front ends hand their requests to this; neither orders the steps itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "generate/new_map.h"
#include "model/status.h"
#include "session/plan.h"
#include "session/request.h"
#include "session/world.h"

namespace orvane::session {

// Told as each planned file begins: its place in the plan (from 0), the number of files and the
// file. It may throw to stop the run before that file; every file written by then is whole.
using TFileProgress =
    std::function<void(std::size_t file, std::size_t files, const TPlannedFile& planned)>;

struct TRunHooks {
  TStageHook AfterStage;  // after each stage of New Map
  TFileProgress BeforeFile;
};

// Runs `plan` (PlanFiles of `request` for this world's map) on the world: saves the settings file,
// makes the new map the request asks for (its options become the world's; of a request of one tile,
// only the tile's square, session/tile_build.h), then writes every
// other file in plan order, painting each view into the world's render buffer just before it is
// saved. The status shows each step ("Saving masks..."). Throws TFileError naming the file that
// could not be written, with the files before it whole; what the hooks throw passes through.
// The settings file that makes the world's map again: the tables New Map read and its options.
std::string MapRecipe(const TWorld& world);

void RunRequest(TWorld& world, const TRequest& request, const TPlan& plan, TStatus& status,
                const TRunHooks& hooks = {});

}  // namespace orvane::session

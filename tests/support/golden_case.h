// Reading the reference runs: one case file per run, with the arguments that set it up and the
// expected checksums after every stage and of both pictures.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/tables.h"

namespace orvane::testing {

struct TGoldenCase {
  std::string Name;               // file name without .case
  std::vector<std::string> Args;  // the args line, split like a shell would
  std::vector<std::pair<std::string, std::string>> Stages;   // stage name, fnv hex
  std::vector<std::pair<std::string, unsigned long>> Seeds;  // stage name, RandSeed
  std::string SatelliteSha256;
  std::string AerialSha256;
};

std::filesystem::path GoldenDir();

// Every *.case file of the golden folder, sorted by name; empty if the folder is absent.
std::vector<TGoldenCase> LoadGoldenCases();

// Applies --seed, --set NAME=VALUE and --colour NAME=R,G,B to the current tables.
void ApplyGoldenArgs(const std::vector<std::string>& args, TTables& tables);

// Tables as the program has them at start, with a fixed seed draw.
TTables DefaultTables();

// Test output names a case by its file name.
inline void PrintTo(const TGoldenCase& golden, std::ostream* out) { *out << golden.Name; }

// The case's name as a test name: letters and digits, everything else '_'.
std::string GoldenTestName(const TGoldenCase& golden);

}  // namespace orvane::testing

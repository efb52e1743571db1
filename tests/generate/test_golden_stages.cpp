// Every reference run, checked after every stage of New Map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "generate/map_dump.h"
#include "generate/new_map.h"
#include "golden_case.h"

namespace orvane {
namespace {

// Every parameterised suite over the cases fails on its own when there are none; this says why.
TEST(ReferenceRuns, TheFolderHoldsCompleteCases) {
  const std::vector<testing::TGoldenCase> cases = testing::LoadGoldenCases();
  // An empty list has to stop the test here, since the loop below would pass without checking
  // anything.
  ASSERT_FALSE(cases.empty()) << "no reference runs (*.case) in " << testing::GoldenDir()
                              << ": copy the developers' reference cases into it";
  for (const testing::TGoldenCase& golden : cases) {
    EXPECT_EQ(golden.Stages.size(), 10u) << golden.Name;
    // A SHA-256 digest in hex has 64 digits, so a missing or cut-off one is caught here.
    EXPECT_EQ(golden.SatelliteSha256.size(), 64u) << golden.Name;
    EXPECT_EQ(golden.AerialSha256.size(), 64u) << golden.Name;
  }
}

class GoldenStages : public ::testing::TestWithParam<testing::TGoldenCase> {};

TEST_P(GoldenStages, EveryStageMatchesTheReferenceChecksumAndSeed) {
  const testing::TGoldenCase& golden = GetParam();
  TTables tables = testing::DefaultTables();
  testing::ApplyGoldenArgs(golden.Args, tables);
  auto map = std::make_unique<TMap>();
  // No seed is needed, because the run sets it from the settings in tables.
  TRandom rng;
  TStatus status;

  std::vector<std::pair<std::string, std::string>> stages;
  std::vector<std::pair<std::string, unsigned long>> seeds;
  ASSERT_TRUE(GenerateMap(*map, tables, TMapOptions{}, rng, status, [&](std::string_view stage) {
    // The checksum is taken inside the callback, before later stages change the map. The name is
    // copied because a string_view does not own its text.
    stages.emplace_back(std::string(stage), HexDigest(MapChecksum(*map)));
    seeds.emplace_back(std::string(stage), rng.RandSeed);
  }));
  EXPECT_EQ(stages, golden.Stages);
  // Seeds reveal a wrong number of draws even where the layers still agree.
  EXPECT_EQ(seeds, golden.Seeds);
}

std::string CaseName(const ::testing::TestParamInfo<testing::TGoldenCase>& info) {
  return orvane::testing::GoldenTestName(info.param);
}

// The cases are loaded before any test body runs, and the names from CaseName must be unique.
INSTANTIATE_TEST_SUITE_P(ReferenceRuns, GoldenStages,
                         ::testing::ValuesIn(testing::LoadGoldenCases()), CaseName);

}  // namespace
}  // namespace orvane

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

class GoldenStages : public ::testing::TestWithParam<testing::TGoldenCase> {};

TEST_P(GoldenStages, EveryStageMatchesTheReferenceChecksumAndSeed) {
  const testing::TGoldenCase& golden = GetParam();
  TTables tables = testing::DefaultTables();
  testing::ApplyGoldenArgs(golden.Args, tables);
  auto map = std::make_unique<TMap>();
  TRandom rng;
  TStatus status;

  std::vector<std::pair<std::string, std::string>> stages;
  std::vector<std::pair<std::string, unsigned long>> seeds;
  ASSERT_TRUE(GenerateMap(*map, tables, rng, status, [&](std::string_view stage) {
    stages.emplace_back(std::string(stage), HexDigest(MapChecksum(*map)));
    seeds.emplace_back(std::string(stage), rng.RandSeed);
  }));
  EXPECT_EQ(stages, golden.Stages);
  EXPECT_EQ(seeds, golden.Seeds);
}

std::string CaseName(const ::testing::TestParamInfo<testing::TGoldenCase>& info) { return orvane::testing::GoldenTestName(info.param); }

INSTANTIATE_TEST_SUITE_P(ReferenceRuns, GoldenStages, ::testing::ValuesIn(testing::LoadGoldenCases()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenStages);

}  // namespace
}  // namespace orvane

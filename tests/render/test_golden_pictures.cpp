// Every reference run: the satellite and aerial pictures after its New Map, byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "generate/new_map.h"
#include "golden_case.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "render_fixtures.h"
#include "session/world.h"
#include "sha256.h"

namespace orvane {
namespace {

class GoldenPictures : public ::testing::TestWithParam<testing::TGoldenCase> {};

// Applies one run's arguments on top of the default tables, generates the map and compares
// checksums of the two saved files. A difference in generation, rendering or the BMP bytes
// therefore fails here, without showing which stage caused it.
TEST_P(GoldenPictures, BothPicturesMatchTheReferenceChecksums) {
  const testing::TGoldenCase& golden = GetParam();
  auto world = std::make_unique<TWorld>();
  world->Tables = testing::DefaultTables();
  testing::ApplyGoldenArgs(golden.Args, world->Tables);
  TStatus status;
  // Without a finished map the checksums would mean nothing, so the test stops here.
  ASSERT_TRUE(GenerateMap(world->Map, world->Tables, TMapOptions{}, world->Rng, status));

  testing::TScratchDir dir;
  TNoViewer viewer;
  RenderSatellite(world->Map, world->Buffer, status, viewer, dir.File("tmpsat.bmp"));
  // Draws into the same buffer as the satellite picture, which is already on disk under its own
  // name by now.
  RenderAerial(world->Map, world->Tables, world->Buffer, status, viewer, dir.File("tmpaer.bmp"));
  EXPECT_EQ(testing::Sha256Hex(testing::ReadFileBytes(dir.File("tmpsat.bmp"))),
            golden.SatelliteSha256);
  EXPECT_EQ(testing::Sha256Hex(testing::ReadFileBytes(dir.File("tmpaer.bmp"))),
            golden.AerialSha256);
}

std::string CaseName(const ::testing::TestParamInfo<testing::TGoldenCase>& info) {
  return orvane::testing::GoldenTestName(info.param);
}

// The cases are loaded while GoogleTest registers its tests, before any test body runs.
INSTANTIATE_TEST_SUITE_P(ReferenceRuns, GoldenPictures,
                         ::testing::ValuesIn(testing::LoadGoldenCases()), CaseName);

// Checks the hashing helper itself, so that a mismatch above can be blamed on the pictures. The
// 1000-byte input spans several 64-byte blocks, while the other two fit in one.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(testing::Sha256Hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(testing::Sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(testing::Sha256Hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

}  // namespace
}  // namespace orvane

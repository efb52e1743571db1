#include "export/unlit.h"

#include <gtest/gtest.h>

#include <string_view>

#include "export/masks.h"
#include "export_fixtures.h"
#include "generate/new_map.h"
#include "golden_case.h"
#include "model/map_options.h"
#include "model/random.h"
#include "model/status.h"

namespace orvane::exports {
namespace {

// The unlit colour is Final's colour as it stood after the snow, before the first lighting, with
// the water blended in: taken from New Map itself at that stage, with and without erosion.
TEST(UnlitColours, AreTheCoversBeforeTheLightWithTheWaterLaidOver) {
  struct TCase {
    int Side;
    int Seed;
    int Erosion;
    int Clarity;
  };
  for (const TCase c : {TCase{257, 11, 0, -1}, TCase{513, 4242, 0, -1}, TCase{257, 7, 40, 0},
                        TCase{257, 5, 0, 3000}}) {
    SCOPED_TRACE(::testing::Message()
                 << "side " << c.Side << " seed " << c.Seed << " erosion " << c.Erosion);
    TTables tables = orvane::testing::DefaultTables();
    tables.CurrentSettings[RowSeed].Value = c.Seed;
    if (c.Clarity >= 0) tables.CurrentSettings[RowClarity].Value = c.Clarity;
    TMapOptions options;
    options.Side = c.Side;
    options.ErosionStrength = c.Erosion;
    TMap map(c.Side);
    TRandom rng;
    TStatus status;
    std::vector<TRGB> beforeLight;
    ASSERT_TRUE(GenerateMap(map, tables, options, rng, status, [&](std::string_view stage) {
      if (stage == "snow")
        beforeLight.assign(map.Final.Colours(), map.Final.Colours() + map.Final.Cells());
    }));
    ASSERT_EQ(beforeLight.size(), map.Final.Cells());
    const std::vector<TRGB> unlit = UnlitColours(map, tables);
    const TFixedStepsBlend water(MergeScales(tables).Water);
    int differences = 0, underWater = 0;
    for (std::size_t i = 0; i < unlit.size(); ++i) {
      if (map.Water.Heights()[i] > 0) ++underWater;
      if (unlit[i] != water(map.Water.Heights()[i], beforeLight[i], map.Water.Colours()[i]))
        ++differences;
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(underWater, 0);  // the case reaches the water's blend
    EXPECT_NE(unlit,
              std::vector<TRGB>(map.Final.Colours(), map.Final.Colours() + map.Final.Cells()));
  }
}

// The albedo made cell by cell as it is written is the picture of the colour plane, with and
// without the trees' colours, whole, a part, and a part from a map that holds only its window.
TEST(AlbedoFromTheMap, EqualsThePictureOfTheColourPlane) {
  const auto made = testing::MakeMap(TMapOptions{257, 40, 40, 50, 50}, 5);
  const TMap& map = *made.Map;
  const TRegion part{30, 50, 100};
  const auto window = testing::WindowOf(map, part);
  for (const TTreeColours trees : {TTreeColours::With, TTreeColours::Without}) {
    const std::vector<TRGB> colours = UnlitColours(map, made.Tables, trees);
    for (const TRegion region : {WholeMap(map), part}) {
      const auto plane = testing::Bytes(
          [&](const TByteSink& s) {
            WriteAlbedoPng(colours, WindowOf(map), region, s, AlbedoCompression);
          });
      EXPECT_EQ(testing::Bytes([&](const TByteSink& s) {
                  WriteAlbedoPng(map, made.Tables, trees, region, s);
                }),
                plane);
      if (region == part) {
        EXPECT_EQ(testing::Bytes([&](const TByteSink& s) {
                    WriteAlbedoPng(*window, made.Tables, trees, region, s);
                  }),
                  plane);
      }
    }
  }
}

}  // namespace
}  // namespace orvane::exports

// Engine presets checked against each engine's documented layout with small hand-made examples:
// Unreal's recommended sizes, its z-scale and offset (sample 32768 at z = 0), Unity's RGBA splat
// pairs and Godot's single RGBA splat, every one adding up to 255 at each pixel.
#include "export/engines.h"

#include <gtest/gtest.h>

#include <map>

#include "export/splat.h"
#include "export_fixtures.h"

namespace orvane::exports {
namespace {

std::map<std::string, std::string> Numbers(TEngine engine, const TImportFacts& facts) {
  std::map<std::string, std::string> numbers;
  for (const auto& [what, value] : ImportNumbers(engine, facts)) numbers[what] = value;
  return numbers;
}

TEST(Unreal, TakesTheNearestRecommendedSize) {
  const std::pair<int, int> cases[] = {{257, 505},   {513, 505},   {1025, 1009}, {2049, 2017},
                                       {4097, 4033}, {6000, 4033}, {8193, 8129}};
  for (const auto& [side, size] : cases) EXPECT_EQ(UnrealSize(side), size) << side;
}

// Unreal: z (cm) = Location Z + (sample - 32768) x Scale Z / 128. With 65535 standing for
// 65535 / 128 m, Scale Z is 100 and Location Z 25600 cm puts sample 0 at z = 0.
TEST(Unreal, ScaleAndOffsetPutHeightZeroAtZZero) {
  const TImportFacts facts{1009, TUnits{2.0, 65535.0 / 128}, 0, 0};
  auto n = Numbers(TEngine::Unreal, facts);
  EXPECT_EQ(n["Scale Z"], "100");
  EXPECT_EQ(n["Location Z"], "25600");
  EXPECT_EQ(n["Scale X, Y"], "200");
  EXPECT_EQ(n["Section Size"], "63x63 Quads");
  EXPECT_EQ(n["Sections Per Component"], "2x2 Sections");
  EXPECT_EQ(n["Number of Components"], "8 x 8");
  EXPECT_EQ(n["Overall Resolution"], "1009 x 1009");
  // The arithmetic the dialog applies, at both ends of the samples.
  const double scaleZ = std::stod(n["Scale Z"]), locationZ = std::stod(n["Location Z"]);
  EXPECT_DOUBLE_EQ(locationZ + (0 - 32768) * scaleZ / 128, 0.0);
  EXPECT_NEAR((locationZ + (65535 - 32768) * scaleZ / 128) / 100, 65535.0 / 128, 1e-9);
  EXPECT_EQ(Numbers(TEngine::Unreal, TImportFacts{8129, TUnits{1, 100}, 0, 0})["Section Size"],
            "127x127 Quads");
}

TEST(Unity, TerrainSizeIsTheLandAndTheHeightScale) {
  auto n = Numbers(TEngine::Unity, TImportFacts{1025, TUnits{2.0, 300.0}, 10, 200});
  EXPECT_EQ(n["Width"], "1025");
  EXPECT_EQ(n["Terrain Size X"], "2048");
  EXPECT_EQ(n["Terrain Size Y"], "300");
  EXPECT_EQ(n["Control Texture Resolution"], "1024");
  EXPECT_EQ(n["Byte Order"], "Windows (little-endian)");
}

TEST(Godot, HTerrainMaxHeightIsTheHeightScale) {
  auto n = Numbers(TEngine::Godot, TImportFacts{513, TUnits{0.5, 128.0}, 0, 0});
  EXPECT_EQ(n["HTerrain: Max Height"], "128");
  EXPECT_EQ(n["HTerrain: Map Scale"], "0.5000");
  EXPECT_EQ(n["Terrain3D: Vertex Spacing"], "0.5000");
}

// A 3 x 3 map of hand-set masks: each cell one cover alone, and one cell shared.
TMaskPlanes HandMasks() {
  TMaskPlanes masks;
  for (auto& plane : masks) plane.assign(9, 0);
  for (int cover = 0; cover < CoverCount; ++cover) masks[cover][cover] = 255;  // cells 0..5
  masks[static_cast<int>(TCover::Snow)][8] = 100;
  masks[static_cast<int>(TCover::Water)][8] = 155;
  masks[static_cast<int>(TCover::Rock)][6] = masks[static_cast<int>(TCover::Rock)][7] = 255;
  return masks;
}

// Pixel (x, y) of splat picture `index`, RGBA.
std::array<int, 4> SplatPixel(const TMaskPlanes& masks, int side, TSplatLayout layout, int index,
                              int x, int y) {
  const auto picture = testing::DecodePng(testing::Bytes([&](const TByteSink& s) {
    WriteSplatPng(masks, side, layout, index, TRegion{0, 0, side}, s);
  }));
  return {picture.At(x, y, 0), picture.At(x, y, 1), picture.At(x, y, 2), picture.At(x, y, 3)};
}

TEST(Splat, UnityPairsPutEachLayerInItsDocumentedChannel) {
  const TMaskPlanes masks = HandMasks();
  // Cell index x x 3 + y: cell 2 (trees) is x 0, y 2; cell 5 (water) is x 1, y 2.
  EXPECT_EQ(SplatPixel(masks, 3, TSplatLayout::Pairs, 0, 0, 2), (std::array<int, 4>{0, 0, 255, 0}));
  EXPECT_EQ(SplatPixel(masks, 3, TSplatLayout::Pairs, 1, 1, 2), (std::array<int, 4>{0, 255, 0, 0}));
  EXPECT_EQ(SplatPixel(masks, 3, TSplatLayout::Pairs, 1, 2, 2),
            (std::array<int, 4>{100, 155, 0, 0}));
  // Godot: sand and water share blue, grass and trees green.
  EXPECT_EQ(SplatPixel(masks, 3, TSplatLayout::Single, 0, 1, 2),
            (std::array<int, 4>{0, 0, 255, 0}));
  EXPECT_EQ(SplatPixel(masks, 3, TSplatLayout::Single, 0, 0, 2),
            (std::array<int, 4>{0, 255, 0, 0}));
}

// On a made map, at its own side and resampled, every pixel's channels over the whole set add up
// to 255.
TEST(Splat, EverySetAddsUpTo255AtEachPixel) {
  const testing::TMadeMap made = testing::MakeMap(257, 4242);
  const TMaskPlanes native = CoverMasks(*made.Map, MergeScales(made.Tables));
  for (const int size : {257, 256, 64}) {
    const TMaskPlanes masks = size == 257 ? native : ResampleMasks(native, 257, size);
    for (const TSplatLayout layout : {TSplatLayout::Pairs, TSplatLayout::Single}) {
      std::vector<int> sums(static_cast<std::size_t>(size) * size, 0);
      for (int index = 0; index < SplatCount(layout); ++index) {
        const auto picture = testing::DecodePng(testing::Bytes([&](const TByteSink& s) {
          WriteSplatPng(masks, size, layout, index, TRegion{0, 0, size}, s);
        }));
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x)
            for (int c = 0; c < 4; ++c)
              sums[static_cast<std::size_t>(y) * size + x] += picture.At(x, y, c);
      }
      EXPECT_EQ(std::count(sums.begin(), sums.end(), 255), static_cast<long>(sums.size()))
          << "size " << size;
    }
  }
}

// The splat maps made from the map in one pass are the pictures of the mask planes: at the map's
// side (Godot's one picture), one cell smaller (Unity's pairs) and halved, whole and a part.
TEST(SplatFromTheMap, EqualsThePicturesOfTheMaskPlanes) {
  const auto made = testing::MakeMap(TMapOptions{257, 40, 40, 50, 50}, 3);
  const TMap& map = *made.Map;
  const TMergeScales scales = MergeScales(made.Tables);
  const TMaskPlanes masks = CoverMasks(map, scales);
  for (const int size : {257, 256, 129}) {
    const TMaskPlanes planes = size == 257 ? masks : ResampleMasks(masks, 257, size);
    for (const TSplatLayout layout : {TSplatLayout::Pairs, TSplatLayout::Single})
      for (const TRegion region : {TRegion{0, 0, size}, TRegion{9, 30, 70}}) {
        SCOPED_TRACE(::testing::Message() << "size " << size << " pictures " << SplatCount(layout)
                                          << " region side " << region.Side);
        std::vector<TMemorySink> memory(static_cast<std::size_t>(SplatCount(layout)));
        std::vector<TByteSink> sinks;
        for (auto& m : memory) sinks.push_back(m.Sink());
        WriteSplatPngs(map, scales, size, layout, region, sinks);
        for (int i = 0; i < SplatCount(layout); ++i)
          EXPECT_EQ(memory[static_cast<std::size_t>(i)].Bytes, testing::Bytes([&](const TByteSink& s) {
                      WriteSplatPng(planes, size, layout, i, region, s);
                    })) << "picture " << i;
      }
  }
}

}  // namespace
}  // namespace orvane::exports

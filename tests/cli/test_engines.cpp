// The tool's engine presets: each writes its engine's whole set, in its layout, and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "png_reader.h"

namespace orvane::cli {
namespace {

using ::testing::HasSubstr;

// Runs the tool once for each row of a table and compares what it leaves in a scratch folder with
// what the row expects. One parameterized body serves every row: it builds the command line,
// requires a good exit status, compares the whole file listing, and only then calls the row's own
// check of sizes, PNG headers and text. A separate test runs the tool twice with the same map
// options and compares the two raw heightmaps, cell by cell, with a dump taken from the first run.
struct TEngineCase {
  // Gives the test its name and, up to the first underscore, the engine: "unreal_tiles" runs as
  // "unreal".
  const char* Name;
  std::vector<std::string> Extra;  // options beside --engine NAME PREFIX
  // Compared in order with the folder's listing, so an extra file fails as surely as a missing
  // one. By byte value '-' sorts before '.', and '.' before '_'.
  std::vector<std::string> Files;  // every file written, sorted
  // Checks of the engine's own layout.
  std::function<void(const testing::TScratchDir& dir)> Check;
};

// The fatal check leaves only this helper; the caller goes on to its next expectation.
void ExpectPng(const testing::TScratchDir& dir, const std::string& name, std::uint32_t side,
               int depth, int colourType) {
  const testing::TPngImage image = testing::ReadPng(dir.File(name));
  ASSERT_TRUE(image.Ok) << name;
  EXPECT_EQ(image.Width, side) << name;
  EXPECT_EQ(image.Height, side) << name;
  EXPECT_EQ(image.BitDepth, depth) << name;
  EXPECT_EQ(image.ColourType, colourType) << name;
}

// The PNG format's own colour type codes.
constexpr int Grey = 0, Rgb = 2, Rgba = 6;

const TEngineCase EngineCases[] = {
    {"unity",
     {},
     {"t-albedo.png", "t-import.txt", "t-splat0.png", "t-splat1.png", "t.json", "t.raw"},
     [](const testing::TScratchDir& dir) {
       // Two bytes a sample and no header: 257 * 257 * 2 = 132098.
       EXPECT_EQ(testing::ReadFileBytes(dir.File("t.raw")).size(), 257u * 257u * 2u);
       ExpectPng(dir, "t-splat0.png", 256, 8, Rgba);  // a power of two
       ExpectPng(dir, "t-splat1.png", 256, 8, Rgba);
       ExpectPng(dir, "t-albedo.png", 257, 8, Rgb);
       // The newline ends the number, so "Width: 2570" would not match.
       EXPECT_THAT(testing::ReadFileBytes(dir.File("t-import.txt")), HasSubstr("Width: 257\n"));
     }},
    {"unreal",
     {},
     {"t-grass.png", "t-import.txt", "t-rock.png", "t-sand.png", "t-snow.png", "t-trees.png",
      "t-water.png", "t.json", "t.png"},
     [](const testing::TScratchDir& dir) {
       // The map is made at 257, yet this engine's images come out at 505.
       ExpectPng(dir, "t.png", 505, 16, Grey);
       for (const char* layer : {"rock", "grass", "trees", "sand", "snow", "water"})
         ExpectPng(dir, std::string("t-") + layer + ".png", 505, 8, Grey);
       EXPECT_THAT(testing::ReadFileBytes(dir.File("t-import.txt")),
                   HasSubstr("Overall Resolution: 505 x 505\n"));
     }},
    {"unreal_tiles",
     {"--tiles", "2", "--export-size", "1009"},
     {"t-grass_x0_y0.png", "t-grass_x0_y1.png", "t-grass_x1_y0.png", "t-grass_x1_y1.png",
      "t-import.txt",      "t-rock_x0_y0.png",  "t-rock_x0_y1.png",  "t-rock_x1_y0.png",
      "t-rock_x1_y1.png",  "t-sand_x0_y0.png",  "t-sand_x0_y1.png",  "t-sand_x1_y0.png",
      "t-sand_x1_y1.png",  "t-snow_x0_y0.png",  "t-snow_x0_y1.png",  "t-snow_x1_y0.png",
      "t-snow_x1_y1.png",  "t-trees_x0_y0.png", "t-trees_x0_y1.png", "t-trees_x1_y0.png",
      "t-trees_x1_y1.png", "t-water_x0_y0.png", "t-water_x0_y1.png", "t-water_x1_y0.png",
      "t-water_x1_y1.png", "t_x0_y0.json",      "t_x0_y0.png",       "t_x0_y1.json",
      "t_x0_y1.png",       "t_x1_y0.json",      "t_x1_y0.png",       "t_x1_y1.json",
      "t_x1_y1.png"},
     [](const testing::TScratchDir& dir) {
       // Neighbouring tiles share an edge: 2 * 504 + 1 = 1009, the export size asked for.
       ExpectPng(dir, "t_x1_y1.png", 505, 16, Grey);
       EXPECT_THAT(testing::ReadFileBytes(dir.File("t-import.txt")),
                   HasSubstr("Number of Components: 8 x 8\n"));
     }},
    {"godot",
     {},
     {"t-albedo.png", "t-import.txt", "t-splat.png", "t.exr", "t.json", "t.r16"},
     [](const testing::TScratchDir& dir) {
       EXPECT_EQ(testing::ReadFileBytes(dir.File("t.r16")).size(), 257u * 257u * 2u);
       ExpectPng(dir, "t-splat.png", 257, 8, Rgba);
       // The four bytes that open every OpenEXR file.
       EXPECT_EQ(testing::ReadFileBytes(dir.File("t.exr")).substr(0, 4), "\x76\x2f\x31\x01");
     }},
    {"blender",
     {},
     {"t-import.txt", "t.glb"},
     [](const testing::TScratchDir& dir) {
       // Simplified by default, with the water as a node of its own.
       const std::string glb = testing::ReadFileBytes(dir.File("t.glb"));
       EXPECT_EQ(glb.substr(0, 4), "glTF");
       // A GLB keeps its JSON as plain text, so a node's name can be searched for in the raw
       // bytes.
       EXPECT_THAT(glb, HasSubstr("\"Water\""));
     }},
};

class EnginePreset : public ::testing::TestWithParam<TEngineCase> {};

TEST_P(EnginePreset, WritesTheEnginesSetInItsLayout) {
  const TEngineCase& c = GetParam();
  testing::TScratchDir dir;
  std::string engine = c.Name;
  // Without an underscore find gives npos, and substr keeps the whole name.
  engine = engine.substr(0, engine.find('_'));
  std::vector<std::string> args = {"-q", "--size",   "257",  "--seed",
                                   "9",  "--engine", engine, dir.File("t")};
  args.insert(args.end(), c.Extra.begin(), c.Extra.end());
  const testing::TCliResult result = testing::RunTool(args);
  ASSERT_EQ(result.Status, ExitDone) << result.Err;
  EXPECT_EQ(dir.Entries(), c.Files);
  c.Check(dir);
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Engines, EnginePreset, ::testing::ValuesIn(EngineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The heights the tool writes: the bare ground by default, Final with --heights final, each read
// against the dump's layers (Rock, Foliage, Sand, Snow, Water, Final; X outer, 5 bytes a cell).
TEST(Heights, AreTheBareGroundUnlessFinalIsAsked) {
  testing::TScratchDir dir;
  const std::vector<std::string> map = {"-q", "--size", "257", "--seed", "12", "--erosion", "30"};
  auto args = map;
  args.insert(args.end(), {"--heightmap", dir.File("ground.r16"), "--dump", dir.File("map.dump")});
  ASSERT_EQ(testing::RunTool(args).Status, ExitDone);
  // Starts again from the shared options; keeping the first run's would give --heightmap twice.
  args = map;
  args.insert(args.end(), {"--heights", "final", "--heightmap", dir.File("final.r16")});
  ASSERT_EQ(testing::RunTool(args).Status, ExitDone);
  const std::string dump = testing::ReadFileBytes(dir.File("map.dump"));
  const std::string ground = testing::ReadFileBytes(dir.File("ground.r16"));
  const std::string final = testing::ReadFileBytes(dir.File("final.r16"));
  constexpr int Side = 257;
  // Guards the indexing below.
  ASSERT_EQ(dump.size(), 6u * Side * Side * 5);
  // Layer 1 starts at 257 * 257 * 5 = 330245. The casts stop a signed char from extending its sign
  // into the upper bits.
  const auto layer = [&](int l, int x, int y) {
    const std::size_t at = ((static_cast<std::size_t>(l) * Side + x) * Side + y) * 5;
    return static_cast<std::uint8_t>(dump[at]) | static_cast<std::uint8_t>(dump[at + 1]) << 8;
  };
  // Here Y is outer: cell [1, 0] is at byte 2, but at 1285 within a dump layer.
  const auto sample = [](const std::string& raw, int x, int y) {
    const std::size_t at = 2 * (static_cast<std::size_t>(y) * Side + x);
    return static_cast<std::uint8_t>(raw[at]) | static_cast<std::uint8_t>(raw[at + 1]) << 8;
  };
  int wrongGround = 0, wrongFinal = 0, differ = 0;
  for (int x = 0; x < Side; ++x)
    for (int y = 0; y < Side; ++y) {
      // Rock, sand and snow are added as int, so the sum is capped at 65535 instead of wrapping.
      const int bare = std::min(layer(0, x, y) + layer(2, x, y) + layer(3, x, y), 65535);
      wrongGround += sample(ground, x, y) != bare;
      wrongFinal += sample(final, x, y) != layer(5, x, y);
      // Shows that the two kinds of heights differ, without which the other counts would prove
      // little.
      differ += bare != layer(5, x, y);
    }
  EXPECT_EQ(wrongGround, 0);
  EXPECT_EQ(wrongFinal, 0);
  EXPECT_GT(differ, 1000);  // trees and water make a difference
}

}  // namespace
}  // namespace orvane::cli

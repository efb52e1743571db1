// Seeds in a batch: one map per seed in one process, each the bits a run of its own makes, the
// outputs numbered by {seed}, and the contact sheet of the batch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/contact_sheet.h"
#include "cli/options.h"
#include "cli_fixtures.h"
#include "export/export_set.h"
#include "model/map_options.h"
#include "png_reader.h"
#include "system/parallel.h"

namespace orvane::cli {
namespace {

using ::testing::HasSubstr;
using TArgs = std::vector<std::string>;

// The expected bytes come from one run per seed into "alone"; three batches with 1, 2 and 3
// workers then write the same names into their own folders, and each file is compared with its
// namesake.
TEST(Batch, EachSeedsFilesAreThoseOfARunOfItsOwnOnOneTwoOrThreeThreads) {
  testing::TScratchDir dir;
  const TArgs outputs = {"--size",       "257",         "--erosion",    "20",      "--satellite",
                         "s-{seed}.png", "--heightmap", "h-{seed}.r16", "--masks", "m-{seed}"};
  // Puts the folder in front of the values that follow the three output options and leaves the
  // others, such as the 257 after --size, as they are. The loop starts at 1 because it looks at
  // the argument before.
  const auto withFolder = [&](const std::string& folder, TArgs args) {
    for (std::size_t i = 1; i < args.size(); ++i)
      if (args[i - 1] == "--satellite" || args[i - 1] == "--heightmap" || args[i - 1] == "--masks")
        args[i] = dir.File(folder + "/" + args[i]);
    return args;
  };
  for (const char* folder : {"alone", "one", "two", "three"})
    std::filesystem::create_directory(dir.Path() / folder);
  for (const int seed : {9, 3, 40000}) {
    TArgs args = withFolder("alone", outputs);
    // A single run gets its names with the seed already filled in, so seed 9 writes alone/s-9.png,
    // the name the batch has to reach from s-{seed}.png.
    for (std::string& arg : args) arg = SeedPath(arg, seed);
    args.insert(args.begin(), {"-q", "--seed", std::to_string(seed)});
    const testing::TCliResult single = testing::RunTool(args);
    ASSERT_EQ(single.Status, ExitDone) << single.Err;
  }
  for (const auto& [folder, workers] :
       {std::pair{"one", 1}, std::pair{"two", 2}, std::pair{"three", 3}}) {
    SetWorkerCount(workers);
    TArgs args = withFolder(folder, outputs);
    args.insert(args.begin(), {"-q", "--seeds", "9,3,40000"});
    const testing::TCliResult result = testing::RunTool(args);
    // Put back before the assertion, since a failing ASSERT_EQ leaves the test at once and the
    // worker count would carry over into later tests.
    SetWorkerCount(0);
    ASSERT_EQ(result.Status, ExitDone) << result.Err;
    EXPECT_EQ(result.Out, "") << "the seeds are given: none is drawn";
  }
  std::vector<std::string> alone;
  // Entries are relative to the scratch folder; substr(6) drops the six characters of "alone/" so
  // that the rest can be looked up in each batch's folder.
  for (const std::string& entry : dir.Entries())
    if (entry.starts_with("alone/")) alone.push_back(entry.substr(6));
  // Also keeps the comparison below from passing on an empty or shortened list.
  EXPECT_EQ(alone.size(), 3u * (8u + exports::TracesOf(TMapOptions{257, 20, TalusDefault}).size()))
      << "a satellite view, a heightmap, six masks and the erosion's traces per seed";
  for (const std::string& name : alone)
    for (const char* folder : {"one", "two", "three"})
      EXPECT_EQ(testing::ReadFileBytes(dir.File(std::string(folder) + "/" + name)),
                testing::ReadFileBytes(dir.File("alone/" + name)))
          << folder << "/" << name;
}

TEST(Batch, ARangeMakesEverySeedFromTheFirstToTheLastAndListsTheirFiles) {
  testing::TScratchDir dir;
  // For seed 5 the path is 5/../map-5.dump. Written out it leads back to the scratch folder, but
  // the system has to pass through folder 5 to get there, so the run must fail rather than shorten
  // the path.
  const testing::TCliResult result = testing::RunTool(
      {"--seeds", "5-7", "--size", "257", "--dump", dir.File("{seed}/../map-{seed}.dump")});
  ASSERT_EQ(result.Status, ExitFailed) << "folder 5 does not exist: " << result.Err;
  EXPECT_EQ(result.Err,
            "orvane2-cli: cannot write into " + dir.File("5/..") + ": No such file or directory\n");

  const testing::TCliResult made =
      testing::RunTool({"--seeds", "5-7", "--size", "257", "--dump", dir.File("map-{seed}.dump")});
  ASSERT_EQ(made.Status, ExitDone) << made.Err;
  // The exact list also shows that the failed run above left nothing behind.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"map-5.dump", "map-6.dump", "map-7.dump"}));
  const std::vector<std::string> lines = testing::Lines(made.Err);
  // One progress line, one heading and a line for each of the three files.
  ASSERT_EQ(lines.size(), 5u) << made.Err;
  EXPECT_EQ(lines[0], "Making maps...") << "one line for the batch in a log";
  EXPECT_EQ(lines[1], "Wrote 3 files:");
  EXPECT_THAT(lines[4], HasSubstr("map-7.dump"));
}

TEST(Batch, BadBatchesStopWithStatus2BeforeAnyMapIsMade) {
  // Message is a part of the expected error, so a case may give only its beginning or end. Some
  // clashes appear only once the seeds are filled in: with seeds 1 and 11, {seed}1.png for seed 1
  // and {seed}.png for seed 11 are both 11.png. The range 0-1000 holds 1001 seeds, one too many.
  const struct {
    TArgs Args;
    const char* Message;
  } cases[] = {
      {{"--seeds", "1-3", "--satellite", "map.png"},
       "--satellite \"map.png\": with --seeds every output's name must hold {seed}, which is "
       "replaced by the seed"},
      {{"--seeds", "1-3", "--satellite", "{seed}.png", "--masks", "m"},
       "--masks \"m\": with --seeds"},
      {{"--seeds", "1-3", "--seed", "4"}, "--seeds and --seed both give the seed"},
      {{"--seeds", "1-3", "--set", "Seed=4"}, "--seeds and --set \"Seed=...\" both give the seed"},
      {{"--seeds", "1-3", "--trace-stages"},
       "--trace-stages traces one map; it does not go with --seeds"},
      {{"--seeds", "9-3"}, "--seeds \"9-3\": the last seed is below the first"},
      {{"--seeds", "0-1000"}, "--seeds \"0-1000\": at most 1000 seeds in one run"},
      {{"--seeds", "1,2,1"}, "--seeds \"1,2,1\": seed 1 given twice"},
      {{"--seeds", "1,,2"}, "--seeds \"1,,2\": expected A-B or a list A,B,... of seeds"},
      {{"--seeds", "65536"}, "--seeds \"65536\": 65536 is outside 0..65535"},
      {{"--seeds", "-3"}, "--seeds \"-3\": expected A-B or a list"},
      {{"--contact-sheet", "sheet.png"}, "--contact-sheet needs --seeds"},
      {{"--seeds", "1-3", "--contact-sheet", "sheet.bmp"},
       "--contact-sheet \"sheet.bmp\": unknown file type \".bmp\""},
      {{"--seeds", "1-3", "--satellite", "{seed}.png", "--aerial", "./{seed}.png"},
       "the same file as --satellite"},
      {{"--seeds", "1,11", "--satellite", "{seed}1.png", "--aerial", "{seed}.png"},
       "--aerial \"11.png\": the same file as --satellite"},
      {{"--seeds", "1,2", "--satellite", "{seed}.png", "--contact-sheet", "2.png"},
       "--contact-sheet \"2.png\": the same file as --satellite"},
  };
  testing::TScratchDir dir;
  const auto previous = std::filesystem::current_path();
  // The cases use relative names, so the scratch folder becomes the working folder: a file made by
  // mistake would land there and show in the final check. The checks in the loop are EXPECTs,
  // which carry on after a failure, so the old folder is restored before the scratch folder goes.
  std::filesystem::current_path(dir.Path());
  for (const auto& c : cases) {
    const testing::TCliResult result = testing::RunTool(c.Args);
    EXPECT_EQ(result.Status, ExitBadInput) << c.Message;
    EXPECT_THAT(result.Err, HasSubstr(c.Message));
    EXPECT_EQ(testing::Lines(result.Err).size(), 1u) << result.Err;
  }
  std::filesystem::current_path(previous);
  EXPECT_THAT(dir.Entries(), ::testing::IsEmpty());
}

// The sheet holds each seed's satellite view, shrunk by the mean of each square of pixels, in a
// grid in the order of the seeds, and the seed drawn under it.
TEST(Batch, TheContactSheetShowsEachSatelliteViewWithItsSeedUnderIt) {
  testing::TScratchDir dir;
  // Out of numeric order, so a sheet sorted by seed would fail, and with one, two and three
  // digits, so the labels differ in width.
  const std::vector<int> seeds = {12, 7, 300};
  const testing::TCliResult result =
      testing::RunTool({"-q", "--seeds", "12,7,300", "--size", "257", "--satellite",
                        dir.File("s-{seed}.png"), "--contact-sheet", dir.File("sheet.png")});
  ASSERT_EQ(result.Status, ExitDone) << result.Err;
  const testing::TPngImage sheet = testing::ReadPng(dir.File("sheet.png"));
  ASSERT_TRUE(sheet.Ok);
  // The layout the sheet must have: a margin around and between the thumbnails and a label strip
  // below them. With a thumbnail side of 128 that makes 8 + 3 * 136 = 416 by 8 + 128 + 18 + 8 =
  // 162 pixels.
  const int margin = 8, label = 18;
  EXPECT_EQ(sheet.Width, static_cast<std::uint32_t>(margin + 3 * (ThumbnailSide + margin)));
  EXPECT_EQ(sheet.Height, static_cast<std::uint32_t>(margin + ThumbnailSide + label + margin));

  // Takes three 8-bit samples per pixel: channel 2 of x = 10 is byte 32 of its row.
  const auto pixel = [](const testing::TPngImage& image, int x, int y, int channel) {
    return int{image.Rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(3 * x + channel)]};
  };
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const testing::TPngImage view =
        testing::ReadPng(dir.File("s-" + std::to_string(seeds[i]) + ".png"));
    // Stops here on another width, because the samples below read up to column 2 * 127 + 1 = 255.
    ASSERT_EQ(view.Width, 256u);
    const int left = margin + static_cast<int>(i) * (ThumbnailSide + margin);
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{64, 64}, std::pair{127, 5}, std::pair{33, 127}}) {
      for (int channel = 0; channel < 3; ++channel) {
        // The two by two square of the view that thumbnail pixel (x, y) stands for: (33, 127)
        // covers columns 66 and 67 of rows 254 and 255.
        const int sum =
            pixel(view, 2 * x, 2 * y, channel) + pixel(view, 2 * x + 1, 2 * y, channel) +
            pixel(view, 2 * x, 2 * y + 1, channel) + pixel(view, 2 * x + 1, 2 * y + 1, channel);
        // Adding 2 before the division rounds to the nearest value, halves upwards: a sum of 10, a
        // mean of 2.5, gives 3.
        EXPECT_EQ(pixel(sheet, left + x, margin + y, channel), (sum + 2) / 4)
            << seeds[i] << " at " << x << "," << y;
      }
    }
    // The label: white dots centred under the thumbnail, as wide as the number, dark grey around.
    const TPictureSize size = LabelSize(seeds[i]);
    // Start values beyond any pixel, so the first white dot replaces both; a label without ink
    // gives a negative width and fails below.
    int inkLeft = 1 << 30, inkRight = -1;
    // The strip reaches half a margin past the thumbnail on either side, so neighbouring strips
    // meet without overlapping and a dot astray between two labels is still found.
    for (int y = margin + ThumbnailSide; y < margin + ThumbnailSide + label; ++y)
      for (int x = left - margin / 2; x < left + ThumbnailSide + margin / 2; ++x) {
        const int value = pixel(sheet, x, y, 0);
        EXPECT_TRUE(value == 255 || value == 32) << value;
        if (value == 255) inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
      }
    EXPECT_EQ(inkRight - inkLeft + 1, size.Width) << seeds[i];
    // Integer division leaves an odd spare pixel on the right: 17 dots under a side of 128 start
    // at 55 and leave 56 after them.
    EXPECT_EQ(inkLeft - left, (ThumbnailSide - size.Width) / 2) << seeds[i];
  }
}

}  // namespace
}  // namespace orvane::cli

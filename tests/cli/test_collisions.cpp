// Two of the tool's files that are one file are refused before anything is made: every pair of
// output kinds, an output over the settings file read, and the same file through a symbolic link,
// a hard link or tiles. Status 2, one line naming both options, nothing written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_fixtures.h"

namespace orvane::cli {
namespace {

using ::testing::HasSubstr;

// Arguments that make one kind of output write `dir`/m-rock.png (the masks' first file).
struct TWriter {
  // The name the refusal must give for this output.
  const char* Option;
  // A plain function pointer, so the lambdas in the table can't capture anything; the scratch
  // folder comes in as the argument.
  std::vector<std::string> (*Args)(const testing::TScratchDir& dir);
};

// The order matters: the pair test expects the earlier row's option after "the same file as", so a
// new row has to stand where the tool's own order of outputs puts it.
const TWriter Writers[] = {
    {"--save-settings",
     [](const auto& d) {
       return std::vector<std::string>{"--save-settings", d.File("m-rock.png")};
     }},
    {"--satellite",
     [](const auto& d) {
       return std::vector<std::string>{"--satellite", d.File("m-rock.png")};
     }},
    {"--aerial",
     [](const auto& d) {
       return std::vector<std::string>{"--aerial", d.File("m-rock.png")};
     }},
    {"--heightmap",
     [](const auto& d) {
       return std::vector<std::string>{"--heightmap", d.File("m-rock.png")};
     }},
    {"--dump",
     [](const auto& d) {
       return std::vector<std::string>{"--dump", d.File("m-rock.png")};
     }},
    {"--masks",
     [](const auto& d) {
       // Only a prefix is given; the tool adds "-rock.png" for the first mask.
       return std::vector<std::string>{"--masks", d.File("m")};
     }},
    {"--normals",
     [](const auto& d) {
       return std::vector<std::string>{"--normals", d.File("m-rock.png")};
     }},
    {"--mesh",
     [](const auto& d) {
       return std::vector<std::string>{"--mesh", d.File("m-rock.obj")};
     }},  // its texture
};

// Runs the tool and expects a refusal whose error contains the message. `before` is what the
// folder must still list afterwards, {} for an empty one.
void ExpectRefused(const testing::TScratchDir& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& before, const std::string& message) {
  const testing::TCliResult result = testing::RunTool(args);
  EXPECT_EQ(result.Status, ExitBadInput) << ::testing::PrintToString(args);
  EXPECT_THAT(result.Err, HasSubstr(message)) << ::testing::PrintToString(args);
  EXPECT_EQ(dir.Entries(), before) << "nothing written";
}

TEST(Collisions, EveryPairOfOutputKindsWritingOneFileIsRefused) {
  testing::TScratchDir dir;
  // Starting b after a takes each pair once and never a kind with itself: 8 kinds make 28 pairs.
  // For --satellite and --masks the message must hold "the same file as --satellite".
  for (std::size_t a = 0; a < std::size(Writers); ++a)
    for (std::size_t b = a + 1; b < std::size(Writers); ++b) {
      std::vector<std::string> args = Writers[a].Args(dir);
      for (const std::string& arg : Writers[b].Args(dir)) args.push_back(arg);
      // The plan writes in its own order: the later of the two is named first.
      ExpectRefused(dir, args, {}, "the same file as " + std::string(Writers[a].Option));
    }
}

TEST(Collisions, TheErosionsTracesTheSidecarsAndTheTilesAreOutputsToo) {
  testing::TScratchDir dir;
  const auto f = [&](const char* name) { return dir.File(name); };
  // One side of each clash is a name the tool derives rather than one given to it. With --tiles 2,
  // h.tif is written in pieces such as h_x1_y1.tif, which the dump then names directly; a mesh
  // t.obj brings t.mtl with it.
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"--erosion", "50", "--masks", f("m"), "--satellite", f("m-flow.png")}, "--masks \""},
      {{"--erosion", "1", "--masks", f("m"), "--aerial", f("m-sediment.png")},
       "the same file as --aerial"},
      {{"--erosion", "50", "--masks", f("m"), "--tiles", "2", "--normals", f("m-flow.png")},
       "the same file as --masks"},
      {{"--heightmap", f("h.png"), "--sidecar", "--save-settings", f("h.json")}, "--sidecar"},
      {{"--heightmap", f("m-rock.png"), "--masks", f("m"), "--tiles", "4"},
       "--masks \"" + f("m-rock_x0_y0.png") + "\""},
      {{"--heightmap", f("h.tif"), "--tiles", "2", "--dump", f("h_x1_y1.tif")},
       "--dump \"" + f("h_x1_y1.tif") + "\": the same file as --heightmap"},
      {{"--mesh", f("t.obj"), "--dump", f("t.mtl")}, "the same file as --dump"},
  };
  for (const auto& c : cases) ExpectRefused(dir, c.Args, {}, c.Message);
}

TEST(Collisions, AnOutputOverTheSettingsFileReadOrThroughALinkIsRefused) {
  testing::TScratchDir dir;
  { std::ofstream(dir.File("in.orvane")) << R"({"version": 1})"; }
  std::filesystem::create_hard_link(dir.File("in.orvane"), dir.File("hard.orvane"));
  // A relative target is resolved from the link's own folder, so it leads to the scratch folder's
  // file whatever the working folder is.
  std::filesystem::create_symlink("in.orvane", dir.File("soft.orvane"));
  // new.png doesn't exist, so there is no file on disk to compare: the clash shows only by
  // following the link to the name it would create.
  std::filesystem::create_symlink("new.png", dir.File("link.png"));
  // Taken once the input and its links are in place, so only what the tool adds or removes makes a
  // difference.
  const std::vector<std::string> before = dir.Entries();
  const auto f = [&](const char* name) { return dir.File(name); };
  // Covers the settings file named directly, by its hard link, and read through the symbolic link
  // while the output names its target. The last case reads no settings: two outputs meet in one
  // existing file under two names.
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"--settings", f("in.orvane"), "--dump", f("in.orvane")},
       "--dump \"" + f("in.orvane") + "\": the same file as --settings"},
      {{"--settings", f("in.orvane"), "--save-settings", f("in.orvane")},
       "the same file as --settings"},
      {{"--settings", f("in.orvane"), "--dump", f("hard.orvane")}, "the same file as --settings"},
      {{"--settings", f("soft.orvane"), "--heightmap", f("h.png"), "--sidecar", "--dump",
        f("in.orvane")},
       "the same file as --settings"},
      {{"--satellite", f("new.png"), "--aerial", f("link.png")},
       "--aerial \"" + f("link.png") + "\": the same file as --satellite"},
      {{"--dump", f("in.orvane"), "--save-settings", f("hard.orvane")},
       "--dump \"" + f("in.orvane") + "\": the same file as --save-settings"},
  };
  for (const auto& c : cases) ExpectRefused(dir, c.Args, before, c.Message);
  // The list of entries wouldn't show an overwritten file, so the content is compared as well.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("in.orvane")), std::string(R"({"version": 1})"));
}

}  // namespace
}  // namespace orvane::cli

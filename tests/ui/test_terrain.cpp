// The 3D view's plain parts: its start camera frames what the aerial picture frames, the moves
// keep to their rules, the level of detail tiles the map without gaps or jumps of two levels and
// keeps its error within the tolerance, and the sun's shadows fall where its rays are blocked.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "generate/new_map.h"
#include "golden_case.h"
#include "model/random.h"
#include "model/status.h"
#include "render/aerial.h"
#include "ui/terrain_camera.h"
#include "ui/terrain_lod.h"
#include "ui/terrain_mesh.h"

namespace orvane::ui {
namespace {

struct TMadeMap {
  std::unique_ptr<TMap> Map;
  std::unique_ptr<TTables> Tables;
};

TMadeMap MakeMap(int side, int seed) {
  TMadeMap made{std::make_unique<TMap>(side),
                std::make_unique<TTables>(orvane::testing::DefaultTables())};
  made.Tables->CurrentSettings[RowSeed].Value = seed;
  TRandom rng;
  TStatus status;
  if (!GenerateMap(*made.Map, *made.Tables, TMapOptions{side}, rng, status))
    throw std::runtime_error("New Map refused");
  return made;
}

// Where a world point lands in a view of width x height, row 0 at the top.
std::array<double, 2> Screen(const TTerrainCamera& camera, int width, int height, TVec3 p) {
  const TMat4 m = Multiply(ProjectionMatrix(width, height, 0.05, 6000), ViewMatrix(camera));
  double clip[4];
  for (int r = 0; r < 4; ++r) clip[r] = m[r] * p.X + m[4 + r] * p.Y + m[8 + r] * p.Z + m[12 + r];
  return {(clip[0] / clip[3] + 1) / 2 * width, (1 - clip[1] / clip[3]) / 2 * height};
}

// Every tenth cell of two map sizes lands where the aerial picture's own projection puts it: the
// columns within a few pixels, the rows within 3 % of the picture's height (the aerial picture
// shifts its horizon up, the 3D camera looks down by the same angle at the middle row instead).
TEST(TerrainCamera, StartsWhereTheAerialPictureLooksFrom) {
  for (int side : {513, 1025}) {
    SCOPED_TRACE(side);
    const TMadeMap made = MakeMap(side, 4242);
    const TMap& map = *made.Map;
    const TPictureSize picture{1024, 512};
    const TCamera aerial = MakeCamera(map, picture);
    const TTerrainData data = MakeTerrainData(map, *made.Tables);
    const TTerrainCamera camera = StartCamera(data.StartGround, 1.0);
    const int k = (side - 1) / 512;
    double worstColumn = 0, worstRow = 0;
    int compared = 0;
    for (int x = 0; x < side; x += 10 * k)
      for (int y = 0; y < side; y += 10 * k) {
        const int h = map.Final.Height(x, y);
        const TProjected q =
            ProjectPoint(aerial, TReal48(x * 512.0L / k), TReal48(y * 512.0L / k), TReal48(h));
        if (!q.Visible) continue;
        const auto s = Screen(camera, picture.Width, picture.Height,
                              TVec3{x / double(k), h / 512.0, y / double(k)});
        worstColumn = std::max(worstColumn, std::abs(s[0] - q.ScreenX));
        worstRow = std::max(worstRow, std::abs(s[1] - q.ScreenY));
        ++compared;
      }
    EXPECT_GT(compared, 1000);
    EXPECT_LE(worstColumn, 0.03 * picture.Width);
    EXPECT_LE(worstRow, 0.03 * picture.Height);
  }
}

TEST(TerrainCamera, OrbitTurnsAboutThePivotAndKeepsItAhead) {
  TTerrainCamera camera = StartCamera(10000, 1.0);
  const double distance = 200;
  const TVec3 pivot = camera.Position + camera.Forward() * distance;
  for (const auto& [yaw, pitch] :
       std::vector<std::pair<double, double>>{{0.7, 0}, {0, -0.4}, {-2.0, 0.3}, {0.1, -5.0}}) {
    Orbit(camera, pivot, yaw, pitch);
    EXPECT_NEAR(Length(camera.Position - pivot), distance, 1e-9);
    EXPECT_NEAR(Dot(Normalised(pivot - camera.Position), camera.Forward()), 1.0, 1e-9);
    EXPECT_LE(std::abs(camera.Pitch), MaxPitch);
  }
}

TEST(TerrainCamera, PanMovesAPointAtTheGivenDepthWithTheCursor) {
  TTerrainCamera camera = StartCamera(0, 1.0);
  const int width = 800, height = 400;
  const TVec3 point = camera.Position + PixelRay(camera, width, height, 300, 150) * 120.0;
  const double depth = Dot(point - camera.Position, camera.Forward());
  const auto before = Screen(camera, width, height, point);
  Pan(camera, 25, -10, depth, width);
  const auto after = Screen(camera, width, height, point);
  EXPECT_NEAR(after[0] - before[0], 25, 0.01);
  EXPECT_NEAR(after[1] - before[1], -10, 0.01);
}

TEST(TerrainCamera, NeverStaysUnderTheGround) {
  const TGroundHeight hill = [](double x, double z) -> std::optional<double> {
    if (x < 0 || z < 0 || x > 512 || z > 512) return std::nullopt;
    return 40.0 - 0.1 * std::hypot(x - 256, z - 256);
  };
  struct TCase {
    TVec3 Position;
    bool Moves;
    double Y;
  };
  for (const TCase& c : {TCase{{256, 10, 256}, true, 40 + CameraClearance},
                         TCase{{256, 40.2, 256}, true, 40 + CameraClearance},
                         TCase{{256, 45, 256}, false, 45}, TCase{{600, -5, 600}, false, -5}}) {
    TTerrainCamera camera;
    camera.Position = c.Position;
    EXPECT_EQ(KeepAboveGround(camera, hill), c.Moves);
    EXPECT_DOUBLE_EQ(camera.Position.Y, c.Y);
  }
  // A ray toward the hill meets it where its height is reached.
  const std::optional<double> hit =
      GroundHit(hill, TVec3{0, 60, 256}, Normalised(TVec3{1, -0.1, 0}), 1000, 0.5);
  ASSERT_TRUE(hit.has_value());
  const TVec3 at = TVec3{0, 60, 256} + Normalised(TVec3{1, -0.1, 0}) * *hit;
  EXPECT_NEAR(at.Y, *hill(at.X, at.Z), 1e-3);
}

// Heights on a plane: every level's mesh is exact.
TEST(TerrainLod, APlaneHasNoError) {
  const int side = 257;
  std::vector<std::uint16_t> heights(static_cast<std::size_t>(side) * side);
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y)
      heights[static_cast<std::size_t>(x) * side + y] =
          static_cast<std::uint16_t>(1000 + 30 * x + 7 * y);
  const TTerrainLod lod = BuildTerrainLod(heights.data(), side);
  EXPECT_EQ(lod.Levels, 4);  // 256 cells: nodes of 32, 64, 128 and 256 cells
  for (double e : lod.Errors) EXPECT_EQ(e, 0.0);
  EXPECT_EQ(lod.MinHeight.back()[0], 1000);
  EXPECT_EQ(lod.MaxHeight.back()[0], 1000 + 30 * 256 + 7 * 256);
}

// From eyes over, beside and high above the map, with a frustum that holds everything: the patches
// cover every quad of the map once, neighbours differ by one level at most (so the morph closes
// every seam), and each level's range keeps the next level's error within the tolerance.
TEST(TerrainLod, PatchesTileTheMapOnceWithNeighboursOneLevelApart) {
  for (int side : {513, 1025}) {
    SCOPED_TRACE(side);
    const TMadeMap made = MakeMap(side, 77);
    const TTerrainData data = MakeTerrainData(*made.Map, *made.Tables);
    const TTerrainLod& lod = data.Lod;
    TLodView view;
    view.CellsPerUnit = data.CellsPerUnit();
    view.FocalPixels = 1280;
    view.Exaggeration = 2;
    const std::vector<double> ranges = LodRanges(lod, view);
    for (int l = 0; l + 1 < lod.Levels; ++l) {
      EXPECT_LE(lod.Errors[l + 1] * view.Exaggeration / 512 * view.FocalPixels / ranges[l],
                view.Tolerance + 1e-9);
      EXPECT_GE(ranges[l + 1], 2 * ranges[l]);
    }
    TMat4 everything{};
    everything[0] = everything[5] = everything[10] = 1e-5f;
    everything[15] = 1;
    const TFrustum frustum = FrustumOf(everything);
    const int quads = side - 1;
    for (const TVec3 eye :
         {TVec3{256, 30, 256}, TVec3{-50, 10, 100}, TVec3{256, 40, 530}, TVec3{100, 900, 400}}) {
      SCOPED_TRACE(::testing::Message() << "eye " << eye.X << " " << eye.Y << " " << eye.Z);
      std::vector<int> level(static_cast<std::size_t>(quads) * quads, -1);
      int overlaps = 0;
      for (const TLodPatch& p : SelectPatches(lod, view, ranges, eye, frustum)) {
        const int cells = PatchQuads << p.Level;
        for (int x = p.X; x < p.X + cells; ++x)
          for (int y = p.Y; y < p.Y + cells; ++y) {
            int& at = level[static_cast<std::size_t>(x) * quads + y];
            if (at >= 0) ++overlaps;
            at = p.Level;
          }
      }
      EXPECT_EQ(overlaps, 0);
      int gaps = 0, jumps = 0;
      for (int x = 0; x < quads; ++x)
        for (int y = 0; y < quads; ++y) {
          const int here = level[static_cast<std::size_t>(x) * quads + y];
          if (here < 0) ++gaps;
          if (x + 1 < quads &&
              std::abs(here - level[static_cast<std::size_t>(x + 1) * quads + y]) > 1)
            ++jumps;
          if (y + 1 < quads &&
              std::abs(here - level[static_cast<std::size_t>(x) * quads + y + 1]) > 1)
            ++jumps;
        }
      EXPECT_EQ(gaps, 0);
      EXPECT_EQ(jumps, 0);
    }
  }
}

// A wall across flat ground casts its shadow away from the sun, as far as its height allows at the
// sun's elevation, and nowhere else.
TEST(TerrainMesh, ShadowsFallBehindWhatBlocksTheSun) {
  const int side = 257;
  std::vector<std::uint16_t> heights(static_cast<std::size_t>(side) * side, 1000);
  for (int y = 0; y < side; ++y)
    heights[static_cast<std::size_t>(128) * side + y] = 1000 + 2560;  // a wall at X = 128
  // Elevation 45: a ray drops 256 per classic cell, 512 per cell of this map (two classic cells
  // wide), so the wall, 2560 high, shades the four cells behind it (the fifth is reached by the ray).
  for (const auto& [direction, first, last] :
       std::vector<std::tuple<int, int, int>>{{6, 129, 132}, {2, 124, 127}}) {
    const std::vector<std::uint8_t> lit = SunlitCells(heights.data(), side, direction, 45);
    for (int x = 0; x < side; ++x) {
      const bool shadowed = lit[static_cast<std::size_t>(x) * side + 100] == 0;
      EXPECT_EQ(shadowed, x >= first && x <= last) << "direction " << direction << " x " << x;
    }
  }
}

TEST(TerrainMesh, SlopesAreCodedMonotonicallyAroundTheMiddle) {
  EXPECT_EQ(EncodeSlope(0), 128);
  EXPECT_LT(EncodeSlope(-256), EncodeSlope(0));
  EXPECT_EQ(EncodeSlope(256), 191);  // 45 degrees: 127.5 + 127.5 / 2
  EXPECT_EQ(EncodeSlope(1e9), 255);
  EXPECT_EQ(EncodeSlope(-1e9), 0);
}

}  // namespace
}  // namespace orvane::ui

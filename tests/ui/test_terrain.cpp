// The 3D view's plain parts: its start camera frames what the aerial picture frames, the moves
// keep to their rules, the level of detail tiles the map without gaps or jumps of two levels and
// keeps its error within the tolerance, and the sun's shadows fall where its rays are blocked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "generate/new_map.h"
#include "golden_case.h"
#include "model/random.h"
#include "model/status.h"
#include "render/aerial.h"
#include "ui/terrain_camera.h"
#include "ui/terrain_lod.h"
#include "system/parallel.h"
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
  for (const auto& level : lod.NodeError)
    for (float e : level) EXPECT_EQ(e, 0.0f);
  EXPECT_EQ(lod.MinHeight.back()[0], 1000);
  EXPECT_EQ(lod.MaxHeight.back()[0], 1000 + 30 * 256 + 7 * 256);
}

// From eyes over, beside and high above the map, with a frustum that holds everything: the patches
// cover every quad of the map once, and each knows the coarser levels beyond its edges.
TEST(TerrainLod, PatchesTileTheMapOnce) {
  for (int side : {513, 1025}) {
    SCOPED_TRACE(side);
    const TMadeMap made = MakeMap(side, 77);
    const TTerrainData data = MakeTerrainData(*made.Map, *made.Tables);
    const TTerrainLod& lod = data.Lod;
    TLodView view;
    view.CellsPerUnit = data.CellsPerUnit();
    view.FocalPixels = 1280;
    view.Exaggeration = 2;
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
      for (const TLodPatch& p : SelectPatches(lod, view, eye, frustum)) {
        const int cells = PatchQuads << p.Level;
        for (int x = p.X; x < p.X + cells; ++x)
          for (int y = p.Y; y < p.Y + cells; ++y) {
            int& at = level[static_cast<std::size_t>(x) * quads + y];
            if (at >= 0) ++overlaps;
            at = p.Level;
          }
      }
      EXPECT_EQ(overlaps, 0);
      int gaps = 0;
      for (int x = 0; x < quads; ++x)
        for (int y = 0; y < quads; ++y)
          if (level[static_cast<std::size_t>(x) * quads + y] < 0) ++gaps;
      EXPECT_EQ(gaps, 0);
      auto levelAt = [&](int x, int y) {
        return x < 0 || y < 0 || x >= quads || y >= quads
                   ? -1
                   : level[static_cast<std::size_t>(x) * quads + y];
      };
      for (const TLodPatch& p : SelectPatches(lod, view, eye, frustum)) {
        const int cells = PatchQuads << p.Level;
        const std::array<int, 4> beyond{
            std::max(p.Level, levelAt(p.X - 1, p.Y)), std::max(p.Level, levelAt(p.X + cells, p.Y)),
            std::max(p.Level, levelAt(p.X, p.Y - 1)), std::max(p.Level, levelAt(p.X, p.Y + cells))};
        EXPECT_EQ(p.Beyond, beyond);
      }
    }
  }
}

// What the selected patches draw: at every cell, the height of the triangle over it from the
// patch's vertices as the vertex shader places them (DrawnHeight). Where two patches meet, the cells
// on their shared edge must be drawn at the same height by both (no cracks); and seen from the eye
// no cell may be off the land by more than the tolerance (the vertical error at the cell's
// distance, in pixels) but the share of cells the level of detail lets go (ErrorShareAllowed).
struct TDrawn {
  std::vector<double> Pixels;  // each drawn cell's error
  double KeptPixels() {        // the error all but ErrorShareAllowed of the cells keep within
    const auto k = Pixels.begin() +
                   static_cast<std::ptrdiff_t>(Pixels.size() - 1 -
                                               static_cast<std::size_t>(Pixels.size() * ErrorShareAllowed));
    std::nth_element(Pixels.begin(), k, Pixels.end());
    return *k;
  }
  int Cracks = 0;
  int Cells = 0;  // cells drawn
  std::vector<double> Surface;  // the height drawn at each cell (map order), world units
};

struct TLand {
  const std::vector<std::uint16_t>* Heights;
  int Side;
};
double LandHeight(const void* land, int x, int y) {
  const auto& l = *static_cast<const TLand*>(land);
  const int high = l.Side - 1;
  return (*l.Heights)[static_cast<std::size_t>(std::clamp(x, 0, high)) * l.Side +
                      std::clamp(y, 0, high)];
}

TDrawn Draw(const TTerrainLod& lod, const TLodView& view, const std::vector<std::uint16_t>& heights,
            TVec3 eye,
            const std::vector<TLodPatch>& patches) {
  const int side = lod.Side, high = side - 1;
  const TLand land{&heights, side};
  const double perHeight = view.Exaggeration / 512;
  TDrawn out;
  std::vector<double> surface(static_cast<std::size_t>(side) * side,
                              std::numeric_limits<double>::quiet_NaN());
  std::vector<double> vertex((PatchQuads + 1) * (PatchQuads + 1));
  for (const TLodPatch& p : patches) {
    const int s = 1 << p.Level;
    for (int j = 0; j <= PatchQuads; ++j)
      for (int i = 0; i <= PatchQuads; ++i)
        vertex[static_cast<std::size_t>(j) * (PatchQuads + 1) + i] =
            DrawnHeight(p, i, j, LandHeight, &land);
    for (int cx = 0; cx <= PatchQuads * s && p.X + cx <= high; ++cx)
      for (int cy = 0; cy <= PatchQuads * s && p.Y + cy <= high; ++cy) {
        const int i = std::min(cx / s, PatchQuads - 1), j = std::min(cy / s, PatchQuads - 1);
        const double u = (cx - i * s) / double(s), v = (cy - j * s) / double(s);
        auto at = [&](int a, int b) {
          return vertex[static_cast<std::size_t>(j + b) * (PatchQuads + 1) + i + a];
        };
        const double mesh = u >= v ? at(0, 0) + u * (at(1, 0) - at(0, 0)) + v * (at(1, 1) - at(1, 0))
                                   : at(0, 0) + v * (at(0, 1) - at(0, 0)) + u * (at(1, 1) - at(0, 1));
        const int x = p.X + cx, y = p.Y + cy;
        double& drawn = surface[static_cast<std::size_t>(x) * side + y];
        if (std::isnan(drawn)) {
          drawn = mesh;
          ++out.Cells;
        } else if (std::abs(drawn - mesh) > 1e-6 * (1 + std::abs(mesh))) {
          ++out.Cracks;
        }
        const double h = LandHeight(&land, x, y);
        const TVec3 at3{x / view.CellsPerUnit, h * perHeight, y / view.CellsPerUnit};
        out.Pixels.push_back(std::abs(mesh - h) * perHeight * view.FocalPixels / Length(at3 - eye));
      }
  }
  out.Surface = std::move(surface);
  for (double& h : out.Surface) h *= perHeight;
  return out;
}

// Maps of two sizes from eyes at the start, over, beside and high above the map, with a frustum that
// holds everything: the whole map is drawn, without cracks, within the tolerance (but for a
// hundredth of the cells).
TEST(TerrainLod, WhatIsDrawnIsWholeAndKeepsWithinTheToleranceOfTheLand) {
  for (int side : {513, 1025}) {
    SCOPED_TRACE(side);
    const TMadeMap made = MakeMap(side, 77);
    const TMap& map = *made.Map;
    const std::vector<std::uint16_t> land(map.Final.Heights(), map.Final.Heights() + map.Final.Cells());
    const TTerrainLod lod = BuildTerrainLod(land.data(), side);
    TMat4 everything{};
    everything[0] = everything[5] = everything[10] = 1e-5f;
    everything[15] = 1;
    const TFrustum frustum = FrustumOf(everything);
    for (const double exaggeration : {1.0, 3.0}) {
      TLodView view;
      view.CellsPerUnit = (side - 1) / 512.0;
      view.FocalPixels = 1280;
      view.Exaggeration = exaggeration;
      for (const TVec3 eye : {StartCamera(land[static_cast<std::size_t>(side / 2) * side + side - 1],
                                          exaggeration).Position,
                              TVec3{256, 90, 256}, TVec3{-40, 30, 100}, TVec3{300, 400, 200}}) {
        SCOPED_TRACE(::testing::Message() << "eye " << eye.X << " " << eye.Y << " " << eye.Z);
        const std::vector<TLodPatch> patches = SelectPatches(lod, view, eye, frustum);
        TDrawn drawn = Draw(lod, view, land, eye, patches);
        EXPECT_EQ(drawn.Cells, side * side);
        EXPECT_EQ(drawn.Cracks, 0);
        EXPECT_LE(drawn.KeptPixels(), view.Tolerance + 1e-6);
        EXPECT_LE(LodErrorPixels(lod, view, patches, eye), view.Tolerance + 1e-6);
      }
    }
  }
}

// The error measured on the screen: from cameras at 1280 x 720 (the start, low across the land, and
// looking steeply down), each cell of the land in view and the point drawn over it are projected
// as the view projects them, and all but ErrorShareAllowed of the cells in view must land within the
// tolerance of each other. (The selection's estimate is the vertical error over the distance; off
// the middle of the view a point is magnified, and looking down a vertical error is foreshortened.)
TEST(TerrainLod, TheErrorOnTheScreenKeepsWithinTheTolerance) {
  const int side = 1025, width = 1280, height = 720;
  const TMadeMap made = MakeMap(side, 77);
  const std::vector<std::uint16_t> land(made.Map->Final.Heights(),
                                        made.Map->Final.Heights() + made.Map->Final.Cells());
  const TTerrainLod lod = BuildTerrainLod(land.data(), side);
  const TLand ground{&land, side};
  auto over = [&](double x, double z, double lift, double yaw, double pitch) {
    return TTerrainCamera{
        {x, LandHeight(&ground, static_cast<int>(x * 2), static_cast<int>(z * 2)) / 512.0 + lift,
         z},
        yaw,
        pitch};
  };
  const TTerrainCamera cameras[] = {
      StartCamera(land[static_cast<std::size_t>(side / 2) * side + side - 1], 1),
      over(200, 300, 3, 0.7, -0.05),
      over(256, 256, 60, 0.3, -1.0),
  };
  for (const TTerrainCamera& camera : cameras) {
    SCOPED_TRACE(::testing::Message() << "pitch " << camera.Pitch);
    TLodView view;
    view.CellsPerUnit = 2;
    view.FocalPixels = FocalPixels(width);
    const TFrustum frustum =
        FrustumOf(Multiply(ProjectionMatrix(width, height, 0.05, 6000), ViewMatrix(camera)));
    const std::vector<TLodPatch> patches = SelectPatches(lod, view, camera.Position, frustum);
    const TDrawn drawn = Draw(lod, view, land, camera.Position, patches);
    // Each patch's cells in view, as the selection measures a square: all but ErrorShareAllowed of
    // the square's cells (its one-cell spikes, such as trees, are let go). An edge drawn as a coarser
    // neighbour's is measured with that neighbour.
    double worst = 0;
    std::vector<double> pixels;
    for (const TLodPatch& p : patches) {
      const int cells = PatchQuads << p.Level;
      const int x0 = p.X + (p.Beyond[0] > p.Level), x1 = p.X + cells - (p.Beyond[1] > p.Level);
      const int y0 = p.Y + (p.Beyond[2] > p.Level), y1 = p.Y + cells - (p.Beyond[3] > p.Level);
      pixels.clear();
      for (int x = x0; x <= std::min(side - 1, x1); ++x)
        for (int y = y0; y <= std::min(side - 1, y1); ++y) {
          const TVec3 cell{x / 2.0, LandHeight(&ground, x, y) / 512.0, y / 2.0};
          if (Dot(cell - camera.Position, camera.Forward()) < 0.05) continue;
          const auto a = Screen(camera, width, height, cell);
          if (a[0] < 0 || a[0] > width || a[1] < 0 || a[1] > height) continue;
          const double surface = drawn.Surface[static_cast<std::size_t>(x) * side + y];
          const auto b = Screen(camera, width, height, {cell.X, surface, cell.Z});
          pixels.push_back(std::hypot(a[0] - b[0], a[1] - b[1]));
        }
      // (A patch sinking toward its parent's mesh has the parent's error, the parent's share.)
      const int measuredCells = p.Morph > 0 ? 2 * cells : cells;
      const auto allowed =
          static_cast<std::size_t>((measuredCells + 1) * (measuredCells + 1) * ErrorShareAllowed);
      if (pixels.size() <= allowed) continue;
      const auto k = pixels.end() - 1 - static_cast<std::ptrdiff_t>(allowed);
      std::nth_element(pixels.begin(), k, pixels.end());
      worst = std::max(worst, *k);
    }
    EXPECT_LE(worst, view.Tolerance);
  }
}

// Half the map a plane, half rough: the plane's nodes have no error, the finest level is drawn over
// the rough half only, where it is needed, from an eye above the line between them, and the map is
// drawn whole where they meet.
TEST(TerrainLod, FlatLandNeedsNoDetail) {
  const int side = 1025, high = side - 1;
  std::vector<std::uint16_t> heights(static_cast<std::size_t>(side) * side);
  std::uint32_t state = 12345;
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) {
      state = state * 1664525u + 1013904223u;
      const int plane = 8000 + 3 * x + 5 * y;
      heights[static_cast<std::size_t>(x) * side + y] =
          static_cast<std::uint16_t>(x < high / 2 ? plane : plane + static_cast<int>(state >> 24) * 4);
    }
  const TTerrainLod lod = BuildTerrainLod(heights.data(), side);
  for (int l = 0; l + 1 < lod.Levels; ++l) {
    const int n = lod.NodesAcross[static_cast<std::size_t>(l)];
    for (int j = 0; j < n; ++j)
      for (int i = 0; i + 1 < n / 2; ++i)
        EXPECT_EQ(lod.NodeError[static_cast<std::size_t>(l)][static_cast<std::size_t>(j) * n + i], 0.0f);
  }
  TLodView view;
  view.CellsPerUnit = 2;
  view.FocalPixels = 1280;
  TMat4 everything{};
  everything[0] = everything[5] = everything[10] = 1e-5f;
  everything[15] = 1;
  const TVec3 eye{256, 60, 256};
  const std::vector<TLodPatch> patches = SelectPatches(lod, view, eye, FrustumOf(everything));
  // Level 0 only over the rough half and the node beside it that holds its first column: a rough
  // neighbour does not draw detail on the plane.
  int flat = 0, rough = 0;
  for (const TLodPatch& p : patches)
    if (p.Level == 0) {
      if (p.X >= high / 2) ++rough;
      if (p.X + PatchQuads * NodePatches < high / 2) ++flat;
    }
  EXPECT_GT(rough, 0);
  EXPECT_EQ(flat, 0);
  const TDrawn drawn = Draw(lod, view, heights, eye, patches);
  EXPECT_EQ(drawn.Cells, side * side);
  EXPECT_EQ(drawn.Cracks, 0);
}

// A patch of level 2, half morphed, with patches of level 0 along its edge after X: with the levels
// and the morph beyond their edges known, the finer patches' edge vertices lie on the coarse edge as
// it is drawn and nothing cracks; without, the seam opens.
TEST(TerrainLod, PatchesLevelsApartMeetWithoutCracks) {
  const int side = 257;
  const TMadeMap made = MakeMap(side, 77);
  const std::vector<std::uint16_t> heights(made.Map->Final.Heights(),
                                           made.Map->Final.Heights() + made.Map->Final.Cells());
  const TTerrainLod lod = BuildTerrainLod(heights.data(), side);
  TLodView view;
  view.CellsPerUnit = 0.5;
  view.FocalPixels = 1280;
  for (const bool known : {true, false}) {
    std::vector<TLodPatch> patches{{0, 0, 2, {2, 2, 2, 2}, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}}};
    for (int y = 0; y < 64; y += 16)
      patches.push_back(
          {64, y, 0, {known ? 2 : 0, 0, 0, 0}, 0.25f, {known ? 0.5f : 0.25f, 0.25f, 0.25f, 0.25f}});
    const TDrawn drawn = Draw(lod, view, heights, TVec3{300, 60, 20}, patches);
    EXPECT_EQ(drawn.Cracks == 0, known);
  }
}

// An eye gliding away over the land in small steps: squares join their parents many times on the
// way, and the land drawn never jumps between two steps (the patches about to join are morphed whole
// onto their parent's mesh, the parent is not yet morphing), nor cracks.
TEST(TerrainLod, SquaresJoinAndSplitWithoutPopping) {
  const int side = 513;
  const TMadeMap made = MakeMap(side, 77);
  const std::vector<std::uint16_t> land(made.Map->Final.Heights(),
                                        made.Map->Final.Heights() + made.Map->Final.Cells());
  const TTerrainLod lod = BuildTerrainLod(land.data(), side);
  TLodView view;
  view.CellsPerUnit = 1;
  view.FocalPixels = 1280;
  TMat4 everything{};
  everything[0] = everything[5] = everything[10] = 1e-5f;
  everything[15] = 1;
  const TFrustum frustum = FrustumOf(everything);
  const TVec3 from{200, 60, 200}, to{-300, 200, -300};
  constexpr int kSteps = 3000;
  std::vector<TLodPatch> before = SelectPatches(lod, view, from, frustum);
  TDrawn last = Draw(lod, view, land, from, before);
  int changes = 0;
  double largest = 0;  // pixels, the largest move of the land drawn between two steps
  for (int k = 1; k <= kSteps; ++k) {
    const double t = static_cast<double>(k) / kSteps;
    const TVec3 eye = from + (to - from) * t;
    std::vector<TLodPatch> patches = SelectPatches(lod, view, eye, frustum);
    bool changed = patches.size() != before.size();
    for (std::size_t i = 0; !changed && i < patches.size(); ++i)
      changed = patches[i].X != before[i].X || patches[i].Y != before[i].Y ||
                patches[i].Level != before[i].Level;
    if (!changed) {
      before = std::move(patches);
      continue;
    }
    ++changes;
    const TDrawn drawn = Draw(lod, view, land, eye, patches);
    EXPECT_EQ(drawn.Cracks, 0);
    // The step before the change against the change: a pop shows as a jump of pixels.
    const TVec3 previous = from + (to - from) * (static_cast<double>(k - 1) / kSteps);
    last = Draw(lod, view, land, previous, before);
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y) {
        const std::size_t i = static_cast<std::size_t>(x) * side + y;
        const TVec3 at{x / view.CellsPerUnit, drawn.Surface[i], y / view.CellsPerUnit};
        const double jump = std::abs(drawn.Surface[i] - last.Surface[i]) * view.FocalPixels / Length(at - eye);
        largest = std::max(largest, jump);
      }
    before = std::move(patches);
  }
  // Without the morph the land jumps by pixels here (5 on this path); with it, it moves no more
  // than one step of the eye moves it (a few hundredths of a pixel; a third of that with three times
  // the steps).
  EXPECT_GT(changes, 10);
  EXPECT_LT(largest, view.Tolerance / 20);
}

// The tolerance for a triangle budget: the selection at it keeps within the budget, and one a
// hundredth lower would not (when the budget raised it); a budget large enough leaves ErrorPixels.
TEST(TerrainLod, TheBudgetRaisesTheToleranceNoMoreThanItMust) {
  const int side = 1025;
  const TMadeMap made = MakeMap(side, 77);
  const std::vector<std::uint16_t> land(made.Map->Final.Heights(),
                                        made.Map->Final.Heights() + made.Map->Final.Cells());
  const TTerrainLod lod = BuildTerrainLod(land.data(), side);
  TLodView view;
  view.CellsPerUnit = 2;
  view.FocalPixels = FocalPixels(1280);
  // The start view and 59 more around the middle of the map, as the frame log orbits.
  std::vector<TTerrainCamera> cameras{
      StartCamera(land[static_cast<std::size_t>(side / 2) * side + side - 1], 1)};
  const TVec3 pivot{256, land[static_cast<std::size_t>(side / 2) * side + side / 2] / 512.0, 256};
  for (int k = 1; k < 60; ++k) {
    TTerrainCamera next = cameras.back();
    Orbit(next, pivot, 2 * 3.14159265358979 / 60, 0);
    cameras.push_back(next);
  }
  for (const TTerrainCamera& camera : cameras) {
    SCOPED_TRACE(::testing::Message() << "yaw " << camera.Yaw);
    const TFrustum frustum =
        FrustumOf(Multiply(ProjectionMatrix(1280, 720, 0.05, 6000), ViewMatrix(camera)));
    for (const int budget : {20'000, 60'000, 120'000, 10'000'000}) {
      SCOPED_TRACE(budget);
      TLodView at = view;
      at.Tolerance = ToleranceForBudget(lod, view, camera.Position, frustum, budget);
      const std::vector<TLodPatch> patches = SelectPatches(lod, at, camera.Position, frustum);
      EXPECT_LE(static_cast<int>(patches.size()) * TrianglesPerPatch, budget);
      EXPECT_LE(LodErrorPixels(lod, at, patches, camera.Position), at.Tolerance + 1e-6);
      if (budget == 10'000'000) {
        EXPECT_EQ(at.Tolerance, ErrorPixels);
      } else if (at.Tolerance > ErrorPixels) {
        TLodView lower = at;
        lower.Tolerance *= 0.99;
        EXPECT_GT(static_cast<int>(SelectPatches(lod, lower, camera.Position, frustum).size()) *
                      TrianglesPerPatch,
                  budget);
      }
    }
    EXPECT_GT(ToleranceForBudget(lod, view, camera.Position, frustum, 20'000), ErrorPixels);
  }
}

// A table of eyes over and beside a level map 10 units high (1 cell in 4 units): the ground's
// underside may show only from beside the map with the side of the land that faces the eye in view,
// whichever way the eye looks from above the map.
TEST(TerrainLod, TheUndersideShowsOnlyFromBesideTheMap) {
  const int side = 129;
  const std::vector<std::uint16_t> land(static_cast<std::size_t>(side) * side, 5120);
  const TTerrainLod lod = BuildTerrainLod(land.data(), side);
  TLodView view;
  view.CellsPerUnit = 0.25;
  view.FocalPixels = FocalPixels(1280);
  constexpr double Pi = 3.14159265358979;
  struct TCase {
    const char* Name;
    TTerrainCamera Camera;
    bool Underside;
  };
  const TCase cases[] = {
      {"over the middle, across", {{256, 12, 256}, 0.4, 0}, false},
      {"over the middle, down", {{256, 12, 256}, 0, -1.5}, false},
      {"over a corner, out of the map", {{2, 11, 2}, -Pi * 3 / 4, -0.3}, false},
      {"beside X = 0, below the edge, toward the map", {{-20, 5, 256}, Pi / 2, 0}, true},
      {"beside X = 0, away from the map", {{-20, 5, 256}, -Pi / 2, 0}, false},
      {"beside X = 0, high, at the horizon", {{-20, 200, 256}, Pi / 2, 0}, false},
      {"beside X = 0, high, down at the edge", {{-20, 200, 256}, Pi / 2, -1.3}, true},
      {"below the land beside it, up into the map", {{-20, -50, 256}, Pi / 2, 0.3}, true},
      {"beyond the last row, toward row 0", {{256, 30, 530}, 0, -0.2}, false},
      {"beyond the last row, down at it", {{256, 30, 530}, 0, -0.9}, true},
      {"beyond the last column, toward the map", {{540, 8, 100}, -Pi / 2, 0}, true},
      {"beyond row 0, toward the map", {{300, 8, -30}, Pi, 0}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFrustum frustum =
        FrustumOf(Multiply(ProjectionMatrix(1280, 720, 0.05, 6000), ViewMatrix(c.Camera)));
    EXPECT_EQ(UndersideInView(lod, view, c.Camera.Position, frustum), c.Underside);
  }
}

// The quadtree's errors are measured on several threads: the same on one, two or three.
TEST(TerrainLod, TheSameTreeOnAnyNumberOfThreads) {
  const TMadeMap made = MakeMap(513, 91);
  const std::uint16_t* heights = made.Map->Final.Heights();
  SetWorkerCount(1);
  const TTerrainLod one = BuildTerrainLod(heights, 513);
  for (const int threads : {2, 3}) {
    SetWorkerCount(threads);
    const TTerrainLod many = BuildTerrainLod(heights, 513);
    EXPECT_EQ(many.NodeError, one.NodeError) << threads;
    EXPECT_EQ(many.SplitError, one.SplitError) << threads;
  }
  SetWorkerCount(0);
}

// A map larger than the view draws is drawn from a copy of every other cell: the same land, the same
// start, the colours the means of the cells each one stands for.
TEST(TerrainMesh, ALargeMapIsDrawnFromACoarserCopy) {
  const TMadeMap made = MakeMap(1025, 4242);
  const TTerrainData whole = MakeTerrainData(*made.Map, *made.Tables);
  const TTerrainData copy = MakeTerrainData(*made.Map, *made.Tables, 513);
  ASSERT_EQ(whole.Side, 1025);
  ASSERT_EQ(copy.Side, 513);
  EXPECT_EQ(copy.CellsPerUnit(), 1.0);
  EXPECT_EQ(copy.StartGround, whole.StartGround);
  for (int x = 0; x < 513; x += 7)
    for (int y = 0; y < 513; y += 5) {
      EXPECT_EQ(copy.Heights[static_cast<std::size_t>(x) * 513 + y],
                whole.Heights[static_cast<std::size_t>(2 * x) * 1025 + 2 * y]);
      // The world point of both is the same, and so is the ground there.
      EXPECT_DOUBLE_EQ(*copy.GroundAt(x, y, 2.0), *whole.GroundAt(x, y, 2.0));
    }
  const std::uint32_t a = whole.Colours[static_cast<std::size_t>(199) * 1025 + 199],
                      b = whole.Colours[static_cast<std::size_t>(199) * 1025 + 200],
                      c = whole.Colours[static_cast<std::size_t>(200) * 1025 + 199],
                      d = whole.Colours[static_cast<std::size_t>(200) * 1025 + 200];
  const std::uint32_t mean = copy.Colours[static_cast<std::size_t>(100) * 513 + 100];
  for (int channel = 0; channel < 3; ++channel) {
    auto at = [&](std::uint32_t v) { return static_cast<int>((v >> (8 * channel)) & 0xFF); };
    EXPECT_NEAR(at(mean), (at(a) + at(b) + at(c) + at(d)) / 4.0, 0.51);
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
  // Decoded, a slope comes back within half a code's step of its angle.
  for (const double slope : {-5000.0, -256.0, -40.0, 0.0, 3.0, 100.0, 256.0, 1200.0}) {
    SCOPED_TRACE(slope);
    const double angle = std::atan(slope / 256.0), step = 3.14159265358979 / 255;
    EXPECT_NEAR(std::atan(DecodeSlope(EncodeSlope(slope)) / 256.0), angle, step / 2 + 1e-9);
  }
  EXPECT_EQ(DecodeSlope(128), -DecodeSlope(127));
}

}  // namespace
}  // namespace orvane::ui

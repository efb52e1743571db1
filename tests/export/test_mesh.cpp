// Meshes: counts at two steps, bounds, normals, the orientation of an asymmetric map in every format,
// the .glb's structure and the STL solid's closedness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "export/export_set.h"
#include "export/mesh.h"
#include "export/unlit.h"
#include "export_fixtures.h"
#include "scratch_files.h"

namespace orvane::exports {
namespace {

using testing::Final;

using testing::Bytes;

// The map's Final colours as a texture.
std::vector<unsigned char> Texture(const TMap& map) {
  // The colours lie column by column, cell (x, y) at x * side + y, which is the order
  // WriteAlbedoPng takes; it turns them into rows of the picture.
  const std::vector<TRGB> colours(map.Final.Colours(), map.Final.Colours() + map.Final.Cells());
  return Bytes([&](const TByteSink& s) { WriteAlbedoPng(colours, map.Side(), WholeMap(map), s); });
}

// Sixteen cells of 2 m make the map 32 m wide. At step 3 the mesh lines are 0, 3, 6, 9, 12, 15 and
// 16, which miss column 10, so the tests that look for the bump use step 1.
constexpr int Side = 17;
// Column 10 and row 3 differ from each other and from their mirror images, 6 and 13, so swapped or
// flipped axes put the bump at another vertex.
constexpr int BumpX = 10, BumpY = 3;     // image column 10, row 3
// Steps of 1/256 m are exact in a float, which is why positions can be compared with EXPECT_EQ:
// 25600 units are 100 m and 512 units are 2 m.
const TUnits Units{2.0, 65535.0 / 256};  // 2 m cells, 1/256 m a unit

std::unique_ptr<TMap> BumpMap() {
  return testing::HeightMap(Side,
                            [](int x, int y) { return x == BumpX && y == BumpY ? 25600 : 512; });
}

// Three floats with no padding, 12 bytes in all. ReadStl copies vertices straight from the file
// into this type, so adding or reordering fields would break it.
struct TVec {
  float X, Y, Z;
};
TVec Minus(TVec a, TVec b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
// For a triangle a, b, c, the cross product of b - a and c - a points to the side from which the
// corners run counter-clockwise. South (0, 0, 1) crossed with east (1, 0, 0) gives (0, 1, 0), up.
TVec Cross(TVec a, TVec b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

// Copying with memcpy permits any offset, which STL needs: its second record starts at byte 134,
// not a multiple of 4. The value is taken in the machine's byte order, so the tests expect a
// little-endian one, and the caller must keep the whole value inside the bytes.
template <typename T>
T Read(const std::vector<unsigned char>& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// A .glb taken apart: its JSON and its binary chunk, with the checks every file must pass.
struct TGlb {
  nlohmann::json Json;
  std::vector<unsigned char> Bin;

  // A 12-byte file header is followed by chunks, each with an 8-byte header of length and type, so
  // the JSON starts at byte 20. The checks are EXPECT_ because googletest's ASSERT_ macros return
  // from the function and cannot be used in a constructor.
  explicit TGlb(const std::vector<unsigned char>& file) {
    EXPECT_EQ(Read<std::uint32_t>(file, 0), 0x46546C67u);  // "glTF"
    EXPECT_EQ(Read<std::uint32_t>(file, 4), 2u);
    EXPECT_EQ(Read<std::uint32_t>(file, 8), file.size());
    const std::uint32_t jsonLength = Read<std::uint32_t>(file, 12);
    EXPECT_EQ(jsonLength % 4, 0u);
    EXPECT_EQ(Read<std::uint32_t>(file, 16), 0x4E4F534Au);  // "JSON"
    Json = nlohmann::json::parse(file.begin() + 20, file.begin() + 20 + jsonLength);
    // The JSON length already includes its padding to a multiple of 4, so the binary chunk's
    // header follows directly.
    const std::size_t binAt = 20 + jsonLength;
    const std::uint32_t binLength = Read<std::uint32_t>(file, binAt);
    EXPECT_EQ(binLength % 4, 0u);
    EXPECT_EQ(Read<std::uint32_t>(file, binAt + 4), 0x004E4942u);  // "BIN\0"
    // The binary chunk must end the file: nothing may trail it.
    EXPECT_EQ(binAt + 8 + binLength, file.size());
    Bin.assign(file.begin() + binAt + 8, file.end());
    EXPECT_EQ(Json["buffers"][0]["byteLength"], binLength);
    // The offsets must be multiples of 4 because the views hold floats and 32-bit indices; the
    // picture's view is held to the same rule.
    for (const auto& view : Json["bufferViews"]) {
      EXPECT_EQ(view["byteOffset"].get<std::size_t>() % 4, 0u);
      EXPECT_LE(view["byteOffset"].get<std::size_t>() + view["byteLength"].get<std::size_t>(),
                binLength);
    }
  }
  // Accessor k's elements as floats (components in a row) or as indices.
  template <typename T>
  std::vector<T> Accessor(int k) const {
    const auto& accessor = Json["accessors"][k];
    const auto& view = Json["bufferViews"][accessor["bufferView"].get<int>()];
    const std::size_t count = accessor["count"].get<std::size_t>();
    const std::string type = accessor["type"];
    // Anything but VEC3 and VEC2 is read as a single value, which suits the indices.
    const std::size_t width = type == "VEC3" ? 3 : type == "VEC2" ? 2 : 1;
    // Requires each accessor to fill its view tightly, so copying from the view's offset is
    // enough: 81 positions take 81 * 3 * 4 = 972 bytes. The sizes cannot tell a float from a
    // 32-bit index, so the caller must ask for the right T.
    EXPECT_EQ(view["byteLength"].get<std::size_t>(), count * width * sizeof(T));
    std::vector<T> values(count * width);
    std::memcpy(values.data(), Bin.data() + view["byteOffset"].get<std::size_t>(),
                values.size() * sizeof(T));
    return values;
  }
};

TEST(MeshSize, CountsVerticesAndTrianglesAtStepOneAndThree) {
  // The last gap may be narrower than the step, here from 6 to 8. With side 10 the last line, 9,
  // is already a multiple of 3 and must not appear twice.
  EXPECT_EQ(MeshLines(9, 3), (std::vector<int>{0, 3, 6, 8}));  // the last line always
  EXPECT_EQ(MeshLines(10, 3), (std::vector<int>{0, 3, 6, 9}));
  // A surface has two triangles a square: side 9 at step 3 has 4 lines, so 16 vertices and 3 * 3 *
  // 2 = 18 triangles. Closing it adds three triangles for each edge of the border: 4 * 3 * 3 = 36,
  // or 4 * 8 * 3 = 96 at step 1. A Solid of 0 means that count is not checked.
  struct {
    int Side, Step;
    std::uint64_t Vertices, Triangles, Solid;
  } cases[] = {{9, 1, 81, 128, 128 + 96},
               {9, 3, 16, 18, 18 + 36},
               {4097, 1, 4097ull * 4097, 2ull * 4096 * 4096, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(SurfaceSize(c.Side, c.Step).Vertices, c.Vertices);
    EXPECT_EQ(SurfaceSize(c.Side, c.Step).Triangles, c.Triangles);
    if (c.Solid != 0) {
      EXPECT_EQ(SolidSize(c.Side, c.Step).Triangles, c.Solid);
    }
  }
}

TEST(Glb, IsAValidBinaryWithCountsBoundsAndTheColourTexture) {
  auto map = testing::HeightMap(9, [](int x, int y) { return 100 * x + 7 * y; });
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y)
      map->Final.Colour(x, y) = TRGB{std::uint8_t(x * 20), std::uint8_t(y * 20), 7};
  for (int step : {1, 3}) {
    SCOPED_TRACE(step);
    const TGlb glb(
        Bytes([&](const TByteSink& s) { WriteGlb(Final(*map), Texture(*map), Units, step, s); }));
    const TMeshSize size = SurfaceSize(9, step);
    const auto& accessors = glb.Json["accessors"];
    ASSERT_EQ(accessors.size(), 4u);
    // Accessors 0 to 2 are the positions, normals and texture coordinates, one element a vertex;
    // accessor 3 holds the indices, three a triangle.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(accessors[k]["count"], size.Vertices);
    EXPECT_EQ(accessors[3]["count"], 3 * size.Triangles);
    EXPECT_EQ(accessors[3]["componentType"], 5125);  // 32-bit indices
    EXPECT_EQ(glb.Json["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"], 2);

    // Bounds: the accessor's min and max are exactly those of the positions.
    const auto positions = glb.Accessor<float>(0);
    for (int axis = 0; axis < 3; ++axis) {
      // The components lie x, y, z in a row, so each axis starts at its own offset and moves on by
      // 3. The bounds are compared exactly, so the JSON has to carry enough digits to give back
      // the same float.
      float lo = positions[axis], hi = positions[axis];
      for (std::size_t v = axis; v < positions.size(); v += 3)
        lo = std::min(lo, positions[v]), hi = std::max(hi, positions[v]);
      EXPECT_EQ(accessors[0]["min"][axis].get<float>(), lo);
      EXPECT_EQ(accessors[0]["max"][axis].get<float>(), hi);
    }
    EXPECT_EQ(accessors[0]["max"][0].get<float>(), 16.0f);  // 8 cells of 2 m
    EXPECT_EQ(accessors[0]["max"][1].get<float>(), (800 + 56) / 256.0f);
    for (std::uint32_t index : glb.Accessor<std::uint32_t>(3)) EXPECT_LT(index, size.Vertices);

    // The texture: every cell's Final colour, one pixel a cell.
    const auto& image = glb.Json["images"][0];
    EXPECT_EQ(image["mimeType"], "image/png");
    const auto& view = glb.Json["bufferViews"][image["bufferView"].get<int>()];
    // Cut by byteLength, so padding after the picture does not count as part of it.
    const std::vector<unsigned char> png(glb.Bin.begin() + view["byteOffset"].get<std::size_t>(),
                                         glb.Bin.begin() + view["byteOffset"].get<std::size_t>() +
                                             view["byteLength"].get<std::size_t>());
    const auto picture = testing::DecodePng(png);
    ASSERT_EQ(picture.Width, 9);
    // Column 3 and row 5 give red 3 * 20 = 60 and green 5 * 20 = 100; a transposed texture would
    // swap the two.
    EXPECT_EQ(picture.At(3, 5, 0), 60);
    EXPECT_EQ(picture.At(3, 5, 1), 100);
  }
}

TEST(Glb, ARaisedCellLandsAtItsColumnAndRowWithFrontFacesUp) {
  const auto map = BumpMap();
  const TGlb glb(
      Bytes([&](const TByteSink& s) { WriteGlb(Final(*map), Texture(*map), Units, 1, s); }));
  const auto p = glb.Accessor<float>(0);
  const auto uv = glb.Accessor<float>(2);
  // Only one vertex is raised, so the highest one is the bump wherever the writer put it.
  std::size_t top = 0;
  for (std::size_t v = 0; v < p.size() / 3; ++v)
    if (p[3 * v + 1] > p[3 * top + 1]) top = v;
  EXPECT_EQ(p[3 * top + 0], BumpX * 2.0f);  // x east = column
  EXPECT_EQ(p[3 * top + 1], 100.0f);        // 25600 / 256 m
  EXPECT_EQ(p[3 * top + 2], BumpY * 2.0f);  // z south = row: north is -z
  // The half moves the coordinate to the middle of the cell's pixel, 10.5 / 17 across and 3.5 / 17
  // down, so a vertex takes its own cell's colour and not a blend with its neighbour.
  EXPECT_FLOAT_EQ(uv[2 * top + 0], (BumpX + 0.5f) / Side);
  EXPECT_FLOAT_EQ(uv[2 * top + 1], (BumpY + 0.5f) / Side);  // glTF's v runs down the picture
  const auto indices = glb.Accessor<std::uint32_t>(3);
  int facingDown = 0;
  for (std::size_t t = 0; t < indices.size(); t += 3) {
    auto at = [&](std::size_t k) {
      return TVec{p[3 * indices[k]], p[3 * indices[k] + 1], p[3 * indices[k] + 2]};
    };
    // On a height field each upward face has a normal with positive Y, however steep the bump.
    // Zero counts as wrong too, which catches triangles without area.
    facingDown += Cross(Minus(at(t + 1), at(t)), Minus(at(t + 2), at(t))).Y <= 0;
  }
  EXPECT_EQ(facingDown, 0);
}

TEST(Glb, NormalsOfPlanesAreTheirUnitNormals) {
  struct {
    const char* Name;
    int (*Height)(int, int);
    TVec Normal;
  } cases[] = {
      {"flat", [](int, int) { return 7000; }, {0, 1, 0}},
      // 512 units a cell: 2 m up for 2 m east, 45 degrees.
      {"rising east", [](int x, int) { return 512 * x; }, {-0.70710677f, 0.70710677f, 0}},
      {"rising north",
       [](int, int y) { return 512 * (Side - 1 - y); },
       {0, 0.70710677f, 0.70710677f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto map = testing::HeightMap(Side, c.Height);
    for (int step : {1, 3}) {
      // Accessor returns its values by copy, so they outlive the temporary TGlb.
      const auto normals = TGlb(Bytes([&](const TByteSink& s) {
                             WriteGlb(Final(*map), Texture(*map), Units, step, s);
                           })).Accessor<float>(1);
      int wrong = 0;
      for (std::size_t v = 0; v < normals.size(); v += 3)
        wrong += std::abs(normals[v] - c.Normal.X) > 1e-6f ||
                 std::abs(normals[v + 1] - c.Normal.Y) > 1e-6f ||
                 std::abs(normals[v + 2] - c.Normal.Z) > 1e-6f;
      EXPECT_EQ(wrong, 0) << "step " << step;
    }
  }
}

// An OBJ file taken apart.
struct TObj {
  std::vector<TVec> V, Vn;
  std::vector<std::pair<float, float>> Vt;
  std::vector<std::array<int, 3>> F;
  std::string Mtllib;

  // Lines are sorted by their first word, and kinds not handled here are passed over.
  explicit TObj(const std::vector<unsigned char>& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string kind;
      words >> kind;
      if (kind == "v" || kind == "vn") {
        TVec v;
        words >> v.X >> v.Y >> v.Z;
        (kind == "v" ? V : Vn).push_back(v);
      } else if (kind == "vt") {
        float u, w;
        words >> u >> w;
        Vt.emplace_back(u, w);
      } else if (kind == "f") {
        std::array<int, 3> face{};
        for (int& k : face) {
          std::string corner;
          words >> corner;
          int a = 0, b = 0, c = 0;
          // Each corner must name its position, texture coordinate and normal by one shared
          // number, so the three lists run in parallel and one index per corner is enough.
          EXPECT_EQ(std::sscanf(corner.c_str(), "%d/%d/%d", &a, &b, &c), 3);
          EXPECT_TRUE(a == b && b == c);
          // OBJ counts from 1; the tests index the vectors from 0.
          k = a - 1;
        }
        F.push_back(face);
      } else if (kind == "mtllib") {
        words >> Mtllib;
      }
    }
  }
};

TEST(Obj, HasTheGlbsVerticesAndFacesAndNamesItsMaterial) {
  const auto map = BumpMap();
  for (int step : {1, 3}) {
    SCOPED_TRACE(step);
    const TObj obj(
        Bytes([&](const TByteSink& s) { WriteObj(Final(*map), Units, step, "bump.mtl", s); }));
    const TMeshSize size = SurfaceSize(Side, step);
    EXPECT_EQ(obj.V.size(), size.Vertices);
    EXPECT_EQ(obj.Vt.size(), size.Vertices);
    EXPECT_EQ(obj.Vn.size(), size.Vertices);
    EXPECT_EQ(obj.F.size(), size.Triangles);
    EXPECT_EQ(obj.Mtllib, "bump.mtl");
    // The same test of winding as for the .glb, at both steps.
    int facingDown = 0;
    for (const auto& f : obj.F)
      facingDown += Cross(Minus(obj.V[f[1]], obj.V[f[0]]), Minus(obj.V[f[2]], obj.V[f[0]])).Y <= 0;
    EXPECT_EQ(facingDown, 0);
  }
  const TObj obj(
      Bytes([&](const TByteSink& s) { WriteObj(Final(*map), Units, 1, "bump.mtl", s); }));
  // Vertices run row by row at step 1, so the bump is number 3 * 17 + 10 = 61.
  const std::size_t bump = BumpY * Side + BumpX;
  EXPECT_EQ(obj.V[bump].X, BumpX * 2.0f);
  EXPECT_EQ(obj.V[bump].Y, 100.0f);
  EXPECT_EQ(obj.V[bump].Z, BumpY * 2.0f);
  EXPECT_FLOAT_EQ(obj.Vt[bump].second, 1 - (BumpY + 0.5f) / Side);  // OBJ's v runs up the picture

  const auto mtl = Bytes([](const TByteSink& s) { WriteMtl("bump.png", s); });
  const std::string text(mtl.begin(), mtl.end());
  // The line break is part of the search, so a longer name that merely begins this way does not
  // pass.
  EXPECT_NE(text.find("newmtl terrain\n"), std::string::npos);
  EXPECT_NE(text.find("map_Kd bump.png\n"), std::string::npos);
}

// An STL file's triangles.
std::vector<std::array<TVec, 3>> ReadStl(const std::vector<unsigned char>& bytes) {
  EXPECT_NE(std::string(bytes.begin(), bytes.begin() + 5),
            "solid");  // never mistaken for ASCII STL
  // A binary STL has an 80-byte header, a 32-bit count, then 50 bytes a triangle: a 12-byte
  // normal, three 12-byte corners and 2 bytes of attributes. The size check would show any missing
  // or extra record.
  const std::uint32_t count = Read<std::uint32_t>(bytes, 80);
  EXPECT_EQ(bytes.size(), 84 + 50ull * count);
  std::vector<std::array<TVec, 3>> triangles(count);
  // Skips the stored normal: the first corner of triangle 1 is at 84 + 50 + 12 = 146. The normals
  // themselves are not checked.
  for (std::uint32_t t = 0; t < count; ++t)
    for (int k = 0; k < 3; ++k) triangles[t][k] = Read<TVec>(bytes, 84 + 50ull * t + 12 + 12 * k);
  return triangles;
}

// The directed edges of an STL solid that are not met once by their reverse (0 for a closed
// solid whose faces all turn the same way), and the volume its faces enclose.
int UnpairedEdges(const std::vector<std::array<TVec, 3>>& triangles, double& volume) {
  using TKey = std::tuple<float, float, float, float, float, float>;
  // Edges are matched by exact coordinates, since STL has no shared vertices. Two triangles that
  // meet must therefore have written identical floats; a rounding difference counts as a gap.
  std::map<TKey, int> edges;
  volume = 0;
  for (const auto& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      const TVec a = t[k], b = t[(k + 1) % 3];
      ++edges[TKey{a.X, a.Y, a.Z, b.X, b.Y, b.Z}];
    }
    // Adds the signed volume of the tetrahedron between the origin and each triangle. The sum is
    // the enclosed volume only for a closed solid, and it is negative when the faces turn inward.
    const TVec c = Cross(t[1], t[2]);
    volume += (double(t[0].X) * c.X + double(t[0].Y) * c.Y + double(t[0].Z) * c.Z) / 6;
  }
  int unpaired = 0;
  for (const auto& [key, count] : edges) {
    const auto [ax, ay, az, bx, by, bz] = key;
    const auto reverse = edges.find(TKey{bx, by, bz, ax, ay, az});
    // A lone triangle gives 3, as no edge has a reverse. Turning one face of a closed solid also
    // gives 3, since each of its edges then runs twice in the neighbour's direction.
    unpaired += count != 1 || reverse == edges.end() || reverse->second != 1;
  }
  return unpaired;
}

TEST(Stl, IsAClosedSolidOutsideOutWithEveryEdgeSharedByTwoTriangles) {
  const auto map = BumpMap();
  for (int step : {1, 3}) {
    SCOPED_TRACE(step);
    const auto triangles =
        ReadStl(Bytes([&](const TByteSink& s) { WriteStl(Final(*map), Units, step, s); }));
    EXPECT_EQ(triangles.size(), SolidSize(Side, step).Triangles);
    double volume = 0;
    EXPECT_EQ(UnpairedEdges(triangles, volume), 0);
    // Outward faces enclose a positive volume: 32 m x 32 m over 2 m (the base one cell under the
    // lowest point at 2 m), and the bump's pyramid.
    EXPECT_GE(volume, 32.0 * 32 * 2 - 1e-6);
  }
  // Step 1 again, because step 3 passes over the bump's column.
  const auto triangles =
      ReadStl(Bytes([&](const TByteSink& s) { WriteStl(Final(*map), Units, 1, s); }));
  TVec top = triangles[0][0];
  for (const auto& t : triangles)
    for (const TVec& v : t)
      if (v.Z > top.Z) top = v;
  EXPECT_EQ(top.X, BumpX * 2.0f);               // x east
  // Row 3 is (17 - 1 - 3) * 2 = 26 m north of the last row. Without this flip, Z up would give a
  // mirrored terrain.
  EXPECT_EQ(top.Y, (Side - 1 - BumpY) * 2.0f);  // y north, Z up: the same handedness
  EXPECT_EQ(top.Z, 100.0f);
}

// Simplified meshes. Land rising east out of the sea, with a round lake on it.
constexpr int SeaLevel = 2000, LakeLevel = 9000;
bool InLake(int x, int y) { return (x - 24) * (x - 24) + (y - 16) * (y - 16) < 16; }
int LevelAt(int x, int y) { return InLake(x, y) ? LakeLevel : SeaLevel; }

std::unique_ptr<TMap> WaterMap() {
  auto map = testing::HeightMap(
      Side, [](int x, int y) { return 500 * x + 40 * y + (InLake(x, y) ? -800 : 0); });
  map->WaterSurface.assign(map->Final.Cells(), 0);
  for (int x = 0; x < Side; ++x)
    for (int y = 0; y < Side; ++y) {
      if (InLake(x, y)) map->WaterSurface[static_cast<std::size_t>(x) * Side + y] = LakeLevel;
      // The depth is whatever the level leaves above the ground: at (1, 0) the ground is 500 and
      // the water 1500. The clamp must come before the cast, as a negative depth on high land
      // would wrap to a large one.
      map->Water.Height(x, y) =
          static_cast<std::uint16_t>(std::max(0, LevelAt(x, y) - map->Final.Height(x, y)));
    }
  return map;
}

constexpr double MeshError = 0.5;  // metres: 128 units

TEST(SimplifiedGlb, HoldsTheGroundAtItsCellsAndTheWaterAtItsLevelAsTwoNodes) {
  const auto map = WaterMap();
  const TSimplifiedMesh mesh =
      SimplifyMesh(*map, Final(*map), SeaLevel, Units, MeshError, WholeMap(*map), 1);
  const TGlb glb(
      Bytes([&](const TByteSink& s) { WriteGlb(Final(*map), Texture(*map), Units, mesh, s); }));
  ASSERT_EQ(glb.Json["nodes"].size(), 2u);
  EXPECT_EQ(glb.Json["nodes"][1]["name"], "Water");
  const auto& water = glb.Json["meshes"][1]["primitives"][0];
  EXPECT_FALSE(water["attributes"].contains("TEXCOORD_0"));
  EXPECT_EQ(glb.Json["materials"][water["material"].get<int>()]["name"], "Water");

  // Accessors: the ground's positions, normals, texture coordinates and indices, then the water's
  // positions, normals and indices.
  const auto ground = glb.Accessor<float>(0), uv = glb.Accessor<float>(2);
  // Fewer than 72 of the 289 cells may remain as vertices, so the mesh really was simplified.
  EXPECT_LT(ground.size() / 3, std::size_t(Side) * Side / 4);
  for (std::size_t v = 0; v < ground.size() / 3; ++v) {
    // Positions are whole multiples of 2 m, so dividing and truncating gives back the cell.
    // Simplifying only drops cells: each vertex kept has its cell's exact height, and error arises
    // only between vertices.
    const int x = int(ground[3 * v] / 2), y = int(ground[3 * v + 2] / 2);
    EXPECT_EQ(ground[3 * v + 1], Units.Metres(map->Final.Height(x, y)));
    EXPECT_FLOAT_EQ(uv[2 * v], (x + 0.5f) / Side);
  }
  const auto surface = glb.Accessor<float>(4), up = glb.Accessor<float>(5);
  for (std::size_t v = 0; v < surface.size() / 3; ++v) {
    const int x = int(surface[3 * v] / 2), y = int(surface[3 * v + 2] / 2);
    // The surface stands at the water's level and not at the ground's: for the sea, 2000 / 256 =
    // 7.8125 m.
    EXPECT_EQ(surface[3 * v + 1], Units.Metres(LevelAt(x, y))) << x << ", " << y;
    EXPECT_EQ(up[3 * v + 1], 1.0f);
  }
  for (int k : {3, 6})
    for (std::uint32_t index : glb.Accessor<std::uint32_t>(k))
      EXPECT_LT(index, glb.Json["accessors"][k - 3]["count"].get<std::uint32_t>());
}

TEST(SimplifiedGlb, HasNoWaterNodeOnDryLand) {
  const auto map = BumpMap();
  const TSimplifiedMesh mesh =
      SimplifyMesh(*map, Final(*map), SeaLevel, Units, MeshError, WholeMap(*map), 1);
  // The land at 512 lies below the sea level passed in, 2000, yet gets no water: a level alone
  // does not make a surface.
  EXPECT_TRUE(mesh.Water.Triangles.empty());
  const TGlb glb(
      Bytes([&](const TByteSink& s) { WriteGlb(Final(*map), Texture(*map), Units, mesh, s); }));
  EXPECT_EQ(glb.Json["nodes"].size(), 1u);
  EXPECT_EQ(glb.Json["materials"].size(), 1u);
}

TEST(SimplifiedGlb, TilesMeetWithoutCracks) {
  // The heights stay between 6000 and 34000, within 16 bits, and vary along both seams, so tiles
  // simplified without regard to each other would be likely to keep different vertices there.
  const auto map = testing::HeightMap(Side, [](int x, int y) {
    return int(20000 + 9000 * std::sin(x * 0.7) + 5000 * std::cos(y * 0.5 + x * 0.2));
  });
  // The positions of each tile's vertices on the line x = 8 cells (16 m) or z = 16 m.
  std::vector<std::set<std::tuple<float, float, float>>> onX(4), onZ(4);
  for (const TTile& tile : Tiles(Side, 2)) {
    const TSimplifiedMesh mesh =
        SimplifyMesh(*map, Final(*map), 0, Units, MeshError, tile.Region, 2);
    const auto p = TGlb(Bytes([&](const TByteSink& s) {
                     WriteGlb(Final(*map), Texture(*map), Units, mesh, s);
                   })).Accessor<float>(0);
    // Pieces are numbered row by row: 0 and 1 share the line x = 8, as do 2 and 3, while 0 and 2,
    // and 1 and 3, share z = 16 m. Both neighbours hold the shared line, in coordinates of the
    // whole map.
    const std::size_t piece = static_cast<std::size_t>(2 * tile.J + tile.I);
    for (std::size_t v = 0; v < p.size(); v += 3) {
      if (p[v] == 16.0f) onX[piece].insert({p[v], p[v + 1], p[v + 2]});
      if (p[v + 2] == 16.0f) onZ[piece].insert({p[v], p[v + 1], p[v + 2]});
    }
  }
  // More than the ends and one point between them, so the equal sets below are neither empty nor
  // trivial.
  EXPECT_GT(onX[0].size(), 3u);
  EXPECT_EQ(onX[0], onX[1]);
  EXPECT_EQ(onX[2], onX[3]);
  EXPECT_EQ(onZ[0], onZ[2]);
  EXPECT_EQ(onZ[1], onZ[3]);
}

// Through the export set: a tile of a simplified .glb holds the request's heights (the bare ground
// by default, where the trees stand too) and the albedo of its own region as its texture.
TEST(SimplifiedGlb, HoldsTheRequestsHeightsAndItsTilesAlbedo) {
  const testing::TMadeMap made = testing::MakeMap(257, 3);
  const TMap& map = *made.Map;
  const TTile tile = Tiles(257, 2)[3];
  for (const THeightLayer layer : {THeightLayer::Ground, THeightLayer::Final}) {
    SCOPED_TRACE(layer == THeightLayer::Ground ? "ground" : "final");
    orvane::testing::TScratchDir dir;
    TExportRequest request;
    request.Mesh = dir.File("t.glb");
    request.MeshError = MeshError;
    request.Tiles = 2;
    request.Heights = layer;
    request.Units = Units;
    TExportSource source = testing::Source(made, request);
    const std::vector<TExportFile> files = ExportFiles(map, request);
    // One self-contained .glb for each of the four tiles, so file 3 belongs to tile 3.
    ASSERT_EQ(files.size(), 4u);
    WriteExportFile(source, files, 3);
    const std::string bytes = orvane::testing::ReadFileBytes(files[3].Path);
    const TGlb glb(std::vector<unsigned char>(bytes.begin(), bytes.end()));

    const THeightField heights(map, layer);
    const auto ground = glb.Accessor<float>(0);
    // An empty mesh would pass the loop below without checking a single height.
    ASSERT_FALSE(ground.empty());
    for (std::size_t v = 0; v < ground.size(); v += 3) {
      const int x = int(ground[v] / 2), y = int(ground[v + 2] / 2);
      EXPECT_EQ(ground[v + 1], Units.Metres(heights.At(x, y))) << x << ", " << y;
    }
    const auto& image = glb.Json["bufferViews"][glb.Json["images"][0]["bufferView"].get<int>()];
    const auto at = glb.Bin.begin() + image["byteOffset"].get<std::ptrdiff_t>();
    EXPECT_TRUE(
        std::vector<unsigned char>(at, at + image["byteLength"].get<std::ptrdiff_t>()) ==
        Bytes([&](const TByteSink& s) { WriteAlbedoPng(source.Albedo(), 257, tile.Region, s); }));
  }
  // The two layers differ in the tile, so the heights above tell them apart.
  const THeightField ground(map, THeightLayer::Ground), final(map, THeightLayer::Final);
  bool differ = false;
  for (int x = tile.Region.X0; x < tile.Region.X0 + tile.Region.Side; ++x)
    for (int y = tile.Region.Y0; y < tile.Region.Y0 + tile.Region.Side; ++y)
      differ = differ || ground.At(x, y) != final.At(x, y);
  EXPECT_TRUE(differ);
}

TEST(SimplifiedStlAndObj, AreAClosedSolidAndTheGlbsGround) {
  const auto map = WaterMap();
  for (const TRegion& region : {WholeMap(*map), Tiles(Side, 2)[3].Region}) {
    const TSimplifiedMesh mesh =
        SimplifyMesh(*map, Final(*map), SeaLevel, Units, MeshError, region, 2);
    const auto triangles =
        ReadStl(Bytes([&](const TByteSink& s) { WriteStl(Final(*map), Units, mesh, s); }));
    double volume = 0;
    // An empty file or a solid turned inside out would also have no unpaired edges; the positive
    // volume rules out both.
    EXPECT_EQ(UnpairedEdges(triangles, volume), 0);
    EXPECT_GT(volume, 0);
    const TObj obj(
        Bytes([&](const TByteSink& s) { WriteObj(Final(*map), Units, mesh, "t.mtl", s); }));
    // Only the ground's triangles are expected, even though this map's mesh may carry water as
    // well.
    EXPECT_EQ(obj.F.size(), mesh.Ground.Triangles.size());
    ASSERT_EQ(obj.V.size(), mesh.Ground.Vertices.size());
    EXPECT_EQ(obj.V[0].X, mesh.Ground.Vertices[0].X * 2.0f);
    EXPECT_EQ(obj.Mtllib, "t.mtl");
  }
}

}  // namespace
}  // namespace orvane::exports

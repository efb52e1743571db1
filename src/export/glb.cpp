// glTF binary (.glb): a JSON chunk naming every length, then the vertices, normals, texture
// coordinates, triangles and the texture (the albedo) as one buffer.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/mesh.h"
#include "export/mesh_grid.h"

namespace orvane::exports {

// Triangles are written straight from memory with no byte swapping, so a big-endian build must
// stop here.
static_assert(std::endian::native == std::endian::little, "glTF stores its numbers little-endian");

using namespace mesh_detail;

namespace {

// One mesh of the file and where its data lies in the binary chunk: positions, normals, texture
// coordinates (when textured) and indices, one after another from At.
struct TGlbPart {
  const char* Name;
  // Indices counts single indices, three to a triangle.
  std::uint64_t Vertices, Indices;
  bool Textured;
  std::array<float, 3> Min, Max;  // the positions' bounds
  // An offset from the start of the binary chunk. The first part stays at 0; WriteGlbFile sets the
  // others.
  std::uint64_t At = 0;

  // A vertex takes 12 bytes of position, 12 of normal and, when textured, 8 of texture
  // coordinates; an index takes 4. A textured part at 0 with 4 vertices and 6 indices has its
  // normals at 48, texture coordinates at 96, indices at 128 and its end at 152. WriteVertexData
  // must write in this same order.
  std::uint64_t NormalsAt() const { return At + Vertices * 12; }
  std::uint64_t UvsAt() const { return NormalsAt() + Vertices * 12; }
  std::uint64_t IndicesAt() const { return UvsAt() + (Textured ? Vertices * 8 : 0); }
  std::uint64_t End() const { return IndicesAt() + Indices * 4; }
};

// The JSON chunk: a node and a mesh for each part, the first textured with the texture
// that follows the parts' data (`textureBytes` long), the others (water) plain blue.
std::string GltfDocument(const std::vector<TGlbPart>& parts, std::uint64_t textureBytes,
                         std::uint64_t binLength) {
  using nlohmann::json;
  constexpr int ArrayBuffer = 34962, ElementArrayBuffer = 34963, Float = 5126, UnsignedInt = 5125;
  json nodes = json::array(), meshes = json::array(), views = json::array(),
       accessors = json::array(), sceneNodes = json::array();
  // Returns the new view's index, by which accessors and the image refer to it. A target of 0
  // leaves the key out, as for the image, which is neither vertex nor index data.
  auto view = [&](std::uint64_t offset, std::uint64_t length, int target) {
    json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
    if (target != 0) v["target"] = target;
    views.push_back(v);
    return static_cast<int>(views.size()) - 1;
  };
  auto accessor = [&](int bufferView, int type, std::uint64_t count, const char* shape) {
    accessors.push_back(
        {{"bufferView", bufferView}, {"componentType", type}, {"count", count}, {"type", shape}});
    return static_cast<int>(accessors.size()) - 1;
  };
  for (const TGlbPart& part : parts) {
    const int position =
        accessor(view(part.At, part.Vertices * 12, ArrayBuffer), Float, part.Vertices, "VEC3");
    // glTF requires the bounds on the accessor of positions; the others go without.
    accessors[static_cast<std::size_t>(position)]["min"] = part.Min;
    accessors[static_cast<std::size_t>(position)]["max"] = part.Max;
    json attributes = {{"POSITION", position},
                       {"NORMAL", accessor(view(part.NormalsAt(), part.Vertices * 12, ArrayBuffer),
                                           Float, part.Vertices, "VEC3")}};
    if (part.Textured)
      attributes["TEXCOORD_0"] = accessor(view(part.UvsAt(), part.Vertices * 8, ArrayBuffer), Float,
                                          part.Vertices, "VEC2");
    const int indices = accessor(view(part.IndicesAt(), part.Indices * 4, ElementArrayBuffer),
                                 UnsignedInt, part.Indices, "SCALAR");
    // Read before the push, the size is the index the new node is about to get. The mesh's index
    // in the next statement is found the same way.
    sceneNodes.push_back(nodes.size());
    nodes.push_back({{"mesh", meshes.size()}, {"name", part.Name}});
    meshes.push_back({{"name", part.Name},
                      {"primitives",
                       {{{"attributes", attributes},
                         {"indices", indices},
                         {"material", part.Textured ? 0 : 1},
                         {"mode", 4}}}}});
  }
  json materials = {{{"name", "Terrain"},
                     {"pbrMetallicRoughness",
                      {{"baseColorTexture", {{"index", 0}}},
                       {"metallicFactor", 0.0},
                       {"roughnessFactor", 1.0}}}}};
  // Material 1 exists only when there is a second part, so an untextured part must not stand
  // alone.
  if (parts.size() > 1)
    materials.push_back({{"name", "Water"},
                         {"alphaMode", "BLEND"},
                         {"doubleSided", true},
                         {"pbrMetallicRoughness",
                          {{"baseColorFactor", {0.1, 0.3, 0.5, 0.7}},
                           {"metallicFactor", 0.0},
                           {"roughnessFactor", 0.1}}}});
  // The texture begins where the last part ends, which is where WriteGlbFile writes it.
  const int image = view(parts.back().End(), textureBytes, 0);
  const json gltf = {
      {"asset", {{"version", "2.0"}, {"generator", "Orvane 2"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", sceneNodes}}}},
      {"nodes", nodes},
      {"meshes", meshes},
      {"materials", materials},
      {"textures", {{{"sampler", 0}, {"source", 0}}}},
      {"samplers",
       {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 33071}, {"wrapT", 33071}}}},
      {"images", {{{"bufferView", image}, {"mimeType", "image/png"}}}},
      {"buffers", {{{"byteLength", binLength}}}},
      {"bufferViews", views},
      {"accessors", accessors},
  };
  return gltf.dump();
}

// The binary chunk's rows: positions, normals, texture coordinates, then the triangles.
void WriteVertexData(TSinkBuffer& out, const TMeshGrid& grid) {
  const int n = grid.N();
  // There are n rows of n vertices, so vertex (i, j) gets the index j * n + i, on which the
  // triangles below rely. Normals and texture coordinates must follow the same order.
  WriteRowsOf<float>(out, n, 3 * n, [&](int j, float* row) {
    for (int i = 0; i < n; ++i, row += 3) {
      row[0] = grid.Across(i);
      // Height is the second coordinate because glTF has Y up.
      row[1] = grid.Metres(i, j);
      row[2] = grid.Across(j);
    }
  });
  // TVec3 must be exactly three packed floats, since the offsets count 12 bytes for each normal.
  WriteRowsOf<TVec3>(out, n, n, [&](int j, TVec3* row) {
    for (int i = 0; i < n; ++i) row[i] = grid.Normal(i, j);
  });
  WriteRowsOf<float>(out, n, 2 * n, [&](int j, float* row) {
    for (int i = 0; i < n; ++i, row += 2) {
      row[0] = grid.U(i);
      row[1] = grid.V(j);
    }
  });
  // The triangles of each row of cells, as ForEachTriangle orders them.
  WriteRowsOf<std::uint32_t>(out, n - 1, 6 * (n - 1), [&](int j, std::uint32_t* row) {
    for (int i = 0; i + 1 < n; ++i) {
      // The corners of cell (i, j): a and b lie in row j, c and d below them in row j + 1. With n
      // = 3, cell (0, 1) has a = 3, b = 4, c = 6 and d = 7.
      const std::uint32_t a = static_cast<std::uint32_t>(j) * n + i, b = a + 1, c = a + n,
                          d = c + 1;
      // Each cell has to give two triangles, which fill the row's 6 * (n - 1) indices exactly.
      ForEachTriangle(a, b, c, d, [&](std::uint32_t p, std::uint32_t q, std::uint32_t r) {
        row[0] = p, row[1] = q, row[2] = r;
        row += 3;
      });
    }
  });
}

// The same for a simplified mesh: texture coordinates only for the textured ground. The
// triangles go out as they lie in memory.
void WriteVertexData(TSinkBuffer& out, const TTinView& tin, bool textured) {
  WriteEachOf<TVec3>(out, tin.Vertices(), [&](std::uint64_t k) { return tin.Position(k); });
  WriteEachOf<TVec3>(out, tin.Vertices(), [&](std::uint64_t k) { return tin.Normal(k); });
  // The flag must equal the part's Textured, or the indices would not lie where IndicesAt says.
  if (textured)
    WriteEachOf<std::array<float, 2>>(out, tin.Vertices(), [&](std::uint64_t k) {
      return std::array<float, 2>{tin.U(k), tin.V(k)};
    });
  // The triangles leave as one block, so each must be three indices with no padding between them.
  static_assert(sizeof(std::array<std::uint32_t, 3>) == 12);
  // With no triangles there is no first element whose address could be taken.
  if (tin.Triangles() > 0) out.Write(&tin.Triangle(0), tin.Triangles() * 12);
}

// A simplified mesh's part, with the bounds of its positions, found on all cores.
TGlbPart TinPart(const char* name, const TTinView& tin, bool textured) {
  TGlbPart part{name, tin.Vertices(), 3 * tin.Triangles(), textured, {}, {}};
  const int count = static_cast<int>(tin.Vertices());
  using TBounds = std::pair<std::array<float, 3>, std::array<float, 3>>;
  // One slot for each vertex a range could begin at: ranges running at once write to different
  // slots and need no lock. Slots where no range begins stay empty and are skipped in the merge.
  std::vector<std::optional<TBounds>> parts(static_cast<std::size_t>(std::max(count, 1)));
  ForEachPart(count, 1 << 14, [&](int begin, int end) {
    TBounds bounds;
    for (int k = begin; k < end; ++k) {
      const TVec3 p = tin.Position(static_cast<std::uint64_t>(k));
      const std::array<float, 3> xyz{p.X, p.Y, p.Z};
      // The range's first vertex sets both bounds, so the zeros of a fresh TBounds never count as
      // a position.
      if (k == begin) bounds = {xyz, xyz};
      for (std::size_t axis = 0; axis < 3; ++axis) {
        bounds.first[axis] = std::min(bounds.first[axis], xyz[axis]);
        bounds.second[axis] = std::max(bounds.second[axis], xyz[axis]);
      }
    }
    if (end > begin) parts[static_cast<std::size_t>(begin)] = bounds;
  });
  // The first bounds found replace the zeros in Min and Max, which would otherwise widen the box
  // to the origin. A mesh without vertices keeps the zeros.
  bool first = true;
  for (const std::optional<TBounds>& bounds : parts) {
    if (!bounds) continue;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      part.Min[axis] = first ? bounds->first[axis] : std::min(part.Min[axis], bounds->first[axis]);
      part.Max[axis] =
          first ? bounds->second[axis] : std::max(part.Max[axis], bounds->second[axis]);
    }
    first = false;
  }
  return part;
}

// The whole file: the header, the JSON chunk naming every length, then the binary chunk, whose
// parts write(out) writes in order, followed by the texture.
template <typename TWriteParts>
void WriteGlbFile(std::vector<TGlbPart> parts, std::span<const unsigned char> texture,
                  const TByteSink& sink, TWriteParts writeParts) {
  // Lays the parts end to end. The loop must run forward, as End() of a part depends on its own
  // offset.
  for (std::size_t i = 1; i < parts.size(); ++i) parts[i].At = parts[i - 1].End();
  // Rounds up to a multiple of 4, as .glb chunks must be: 13 becomes 16, and 16 stays.
  auto pad4 = [](std::uint64_t size) { return (size + 3) / 4 * 4; };
  const std::uint64_t imageAt = parts.back().End();
  const std::uint64_t binLength = pad4(imageAt + texture.size());
  // The offsets and the binary length must be final here, because the document copies them into
  // its text.
  std::string text = GltfDocument(parts, texture.size(), binLength);
  // Spaces keep the padded chunk valid JSON; the binary chunk is padded with zeros instead.
  text.resize(pad4(text.size()), ' ');
  // The file header takes 12 bytes, and each chunk has 8 bytes of length and type before its data.
  // With 1004 bytes of padded text and 2000 of binary data the total is 3032.
  const std::uint64_t total = 12 + 8 + text.size() + 8 + binLength;
  bool tooMany = false;
  for (const TGlbPart& part : parts)
    tooMany = tooMany || part.Vertices > std::numeric_limits<std::uint32_t>::max();
  // The header holds its sizes in 32 bits, and the casts below would silently cut larger ones.
  // Checking before the first write means that a mesh too large sends nothing to the sink.
  if (total > std::numeric_limits<std::uint32_t>::max() || tooMany)
    throw std::runtime_error("The mesh is too large for a .glb file; use a larger mesh step");

  TSinkBuffer out(sink);
  Put(out, std::uint32_t{0x46546C67});  // "glTF"
  Put(out, std::uint32_t{2});
  Put(out, static_cast<std::uint32_t>(total));
  Put(out, static_cast<std::uint32_t>(text.size()));
  Put(out, std::uint32_t{0x4E4F534A});  // "JSON"
  out.Write(text.data(), text.size());
  Put(out, static_cast<std::uint32_t>(binLength));
  Put(out, std::uint32_t{0x004E4942});  // "BIN\0"

  // This must write exactly imageAt bytes, or the texture would move away from the offset the JSON
  // chunk gives for it.
  writeParts(out);
  out.Write(texture.data(), texture.size());
  const char zeros[3] = {};
  // Fills up to binLength with at most three bytes: data ending at 162 gets two, to reach 164.
  out.Write(zeros, binLength - imageAt - texture.size());
  out.Flush();
}

}  // namespace

void WriteGlb(const THeightField& heights, std::span<const unsigned char> texture,
              const TUnits& units, int step, const TByteSink& sink) {
  // The grid spans the whole side, so heights that hold only a window of it are refused before any
  // are read.
  CheckHolds(heights.Window(), TRegion{0, 0, heights.Side()}, "a full grid mesh");
  const TMeshGrid grid(heights, units, step);
  const int n = grid.N();
  const std::uint64_t vertices = std::uint64_t(n) * n;
  // This must agree with what WriteVertexData writes: n = 3 gives 9 vertices and 8 triangles, so
  // 24 indices.
  const std::uint64_t indices = 3 * SurfaceSize(heights.Side(), step).Triangles;
  const auto [low, high] = grid.MetresRange();
  // The grid begins at 0 and ends at the last vertex on both horizontal axes, so only the heights
  // need a search for their bounds.
  const float across = grid.Across(n - 1);
  const TGlbPart terrain{"Terrain", vertices,          indices,
                         true,      {0.0f, low, 0.0f}, {across, high, across}};
  WriteGlbFile({terrain}, texture, sink, [&](TSinkBuffer& out) { WriteVertexData(out, grid); });
}

void WriteGlb(const THeightField& heights, std::span<const unsigned char> texture,
              const TUnits& units, const TSimplifiedMesh& mesh, const TByteSink& sink) {
  const TMeshGrid cells(heights, units, 1);
  const TTinView ground(cells, units, mesh.Ground, mesh.Region);
  const TTinView water(cells, units, mesh.Water, mesh.Region, mesh.WaterLevels.get());
  // Without water triangles the part is left out, since a glTF accessor may not have a count of 0.
  // The list of parts and the writing below both depend on this one flag.
  const bool wet = !mesh.Water.Triangles.empty();
  std::vector<TGlbPart> parts{TinPart("Terrain", ground, true)};
  if (wet) parts.push_back(TinPart("Water", water, false));
  WriteGlbFile(parts, texture, sink, [&](TSinkBuffer& out) {
    // The order and the textured flags must repeat those of the parts above, from which the
    // offsets were computed.
    WriteVertexData(out, ground, true);
    if (wet) WriteVertexData(out, water, false);
  });
}

}  // namespace orvane::exports

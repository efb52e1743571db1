// glTF binary (.glb): a JSON chunk naming every length, then the vertices, normals, texture
// coordinates, triangles and the colour texture as one buffer.
#include <bit>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>

#include "export/mesh.h"
#include "export/mesh_grid.h"

namespace orvane::exports {

static_assert(std::endian::native == std::endian::little, "glTF stores its numbers little-endian");

using namespace mesh_detail;

namespace {

// Where each part of the binary chunk lies: positions, normals, texture coordinates, indices and
// the texture, one after another.
struct TGlbLayout {
  std::uint64_t Vertices, Indices, TextureBytes, BinLength;
  std::uint64_t NormalsAt() const { return Vertices * 12; }
  std::uint64_t UvsAt() const { return NormalsAt() + Vertices * 12; }
  std::uint64_t IndicesAt() const { return UvsAt() + Vertices * 8; }
  std::uint64_t ImageAt() const { return IndicesAt() + Indices * 4; }
};

// The JSON chunk: one textured mesh whose accessors name the binary chunk's parts, `across`
// metres wide, its heights from `low` to `high`.
std::string GltfDocument(const TGlbLayout& layout, float across, float low, float high) {
  const std::uint64_t vertices = layout.Vertices, indices = layout.Indices;
  const std::uint64_t positionsAt = 0, normalsAt = layout.NormalsAt(), uvsAt = layout.UvsAt(),
                      indicesAt = layout.IndicesAt(), imageAt = layout.ImageAt(),
                      binLength = layout.BinLength;
  const auto textureBytes = layout.TextureBytes;
  using nlohmann::json;
  constexpr int ArrayBuffer = 34962, ElementArrayBuffer = 34963, Float = 5126, UnsignedInt = 5125;
  auto view = [](std::uint64_t offset, std::uint64_t length, int target) {
    json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
    if (target != 0) v["target"] = target;
    return v;
  };
  const json gltf = {
      {"asset", {{"version", "2.0"}, {"generator", "Orvane 2"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"mesh", 0}, {"name", "Terrain"}}}},
      {"meshes",
       {{{"name", "Terrain"},
         {"primitives",
          {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}},
            {"indices", 3},
            {"material", 0},
            {"mode", 4}}}}}}},
      {"materials",
       {{{"name", "Terrain"},
         {"pbrMetallicRoughness",
          {{"baseColorTexture", {{"index", 0}}},
           {"metallicFactor", 0.0},
           {"roughnessFactor", 1.0}}}}}},
      {"textures", {{{"sampler", 0}, {"source", 0}}}},
      {"samplers",
       {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 33071}, {"wrapT", 33071}}}},
      {"images", {{{"bufferView", 4}, {"mimeType", "image/png"}}}},
      {"buffers", {{{"byteLength", binLength}}}},
      {"bufferViews",
       {view(positionsAt, vertices * 12, ArrayBuffer), view(normalsAt, vertices * 12, ArrayBuffer),
        view(uvsAt, vertices * 8, ArrayBuffer), view(indicesAt, indices * 4, ElementArrayBuffer),
        view(imageAt, textureBytes, 0)}},
      {"accessors",
       {{{"bufferView", 0},
         {"componentType", Float},
         {"count", vertices},
         {"type", "VEC3"},
         {"min", {0.0f, low, 0.0f}},
         {"max", {across, high, across}}},
        {{"bufferView", 1}, {"componentType", Float}, {"count", vertices}, {"type", "VEC3"}},
        {{"bufferView", 2}, {"componentType", Float}, {"count", vertices}, {"type", "VEC2"}},
        {{"bufferView", 3},
         {"componentType", UnsignedInt},
         {"count", indices},
         {"type", "SCALAR"}}}},
  };
  return gltf.dump();
}

// The binary chunk's rows: positions, normals, texture coordinates, then the triangles.
void WriteVertexData(TSinkBuffer& out, const TMeshGrid& grid) {
  const int n = grid.N();
  WriteRowsOf<float>(out, n, 3 * n, [&](int j, float* row) {
    for (int i = 0; i < n; ++i, row += 3) {
      row[0] = grid.Across(i);
      row[1] = grid.Metres(i, j);
      row[2] = grid.Across(j);
    }
  });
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
      const std::uint32_t a = static_cast<std::uint32_t>(j) * n + i, b = a + 1, c = a + n,
                          d = c + 1;
      ForEachTriangle(a, b, c, d, [&](std::uint32_t p, std::uint32_t q, std::uint32_t r) {
        row[0] = p, row[1] = q, row[2] = r;
        row += 3;
      });
    }
  });
}

}  // namespace

void WriteGlb(const THeightField& heights, std::span<const unsigned char> texture,
              const TUnits& units, int step, const TByteSink& sink) {
  const TMeshGrid grid(heights, units, step);
  const int n = grid.N();
  const std::uint64_t vertices = std::uint64_t(n) * n;
  const std::uint64_t indices = 3 * SurfaceSize(heights.Side(), step).Triangles;

  // The JSON chunk comes first and names every length; the vertex data follows as it is computed.
  auto pad4 = [](std::uint64_t size) { return (size + 3) / 4 * 4; };
  TGlbLayout layout{vertices, indices, texture.size(), 0};
  layout.BinLength = pad4(layout.ImageAt() + texture.size());
  const std::uint64_t binLength = layout.BinLength;
  const auto [low, high] = grid.MetresRange();
  std::string text = GltfDocument(layout, grid.Across(n - 1), low, high);
  text.resize(pad4(text.size()), ' ');
  const std::uint64_t total = 12 + 8 + text.size() + 8 + binLength;
  if (total > std::numeric_limits<std::uint32_t>::max() ||
      vertices > std::numeric_limits<std::uint32_t>::max())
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

  WriteVertexData(out, grid);
  out.Write(texture.data(), texture.size());
  const char zeros[3] = {};
  out.Write(zeros, binLength - layout.ImageAt() - texture.size());
  out.Flush();
}

}  // namespace orvane::exports

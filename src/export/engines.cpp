/*
 * Fits an export to the engine that will import it, in two separate steps. ApplyEngine fills the
 * export request with the files and formats the engine takes; ImportNotes later makes the text
 * that tells the user how to import them, joining the fixed steps with the values from
 * ImportNumbers. The two meet only in the file names: the endings written in the steps must match
 * those ApplyEngine and the exporters use. Nothing is kept between calls, and no file is written
 * here.
 */
#include "export/engines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "export/export_set.h"

namespace orvane::exports {

namespace {

// EngineName indexes this list by the enum's value, so the names must stand in the order of
// TEngine.
constexpr const char* Names[] = {"unity", "unreal", "godot", "blender"};

// A number as an import dialog takes it: whole numbers bare, others to the millimetre or finer.
std::string Number(double value) {
  char text[48];
  // A whole value prints without decimals (2 gives "2"), any other with four (0.25 gives
  // "0.2500").
  if (value == std::floor(value) && std::abs(value) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Unreal's recommended landscape sizes with their layout: quads a section, sections a component
// side, components a side.
struct TUnrealLayout {
  // Side counts samples, which are the corners of the quads, so it is Quads x Sections x
  // Components + 1: 63 x 2 x 8 + 1 = 1009. A new row must keep to this. Rows run from small to
  // large, which decides ties in UnrealSize.
  int Side, Quads, Sections, Components;
};
constexpr TUnrealLayout UnrealLayouts[] = {
    {505, 63, 2, 4}, {1009, 63, 2, 8}, {2017, 63, 2, 16}, {4033, 63, 2, 32}, {8129, 127, 2, 32}};

using TNumbers = std::vector<std::pair<std::string, std::string>>;

TNumbers UnityNumbers(const TImportFacts& f) {
  // The samples stand at the ends of the cells, so Side samples span Side - 1 cells: 1025 samples
  // 2 m apart cover 2048 m.
  const double across = (f.Side - 1) * f.Units.CellSize;
  return {{"Depth", "Bit 16"},
          {"Width", Number(f.Side)},
          {"Height", Number(f.Side)},
          {"Byte Order", "Windows (little-endian)"},
          {"Flip Vertically", "on (the file's first row is the north edge)"},
          {"Terrain Size X", Number(across)},
          {"Terrain Size Y", Number(f.Units.HeightScale)},
          {"Terrain Size Z", Number(across)},
          {"Control Texture Resolution", Number(f.Side - 1)}};
}

TNumbers UnrealNumbers(const TImportFacts& f) {
  // z (cm) = Location Z + (sample - 32768) x Scale Z / 128; height 0 at z = 0.
  const double scaleZ = 12800.0 * f.Units.HeightScale / 65535.0;
  // The full range of 65535 steps must come to HeightScale metres in centimetres, 65535 x scaleZ /
  // 128 = 100 x HeightScale, which gives the 12800 above. A HeightScale of 512 makes Scale Z
  // 100.0015.
  TNumbers numbers;
  // A side that is not in the table gets no section or component rows; the overall resolution and
  // the scales are still given.
  for (const TUnrealLayout& layout : UnrealLayouts)
    if (layout.Side == f.Side) {
      numbers.push_back(
          {"Section Size", Number(layout.Quads) + "x" + Number(layout.Quads) + " Quads"});
      numbers.push_back({"Sections Per Component",
                         Number(layout.Sections) + "x" + Number(layout.Sections) + " Sections"});
      numbers.push_back(
          {"Number of Components", Number(layout.Components) + " x " + Number(layout.Components)});
    }
  numbers.push_back({"Overall Resolution", Number(f.Side) + " x " + Number(f.Side)});
  numbers.push_back({"Location X, Y", "0, 0"});
  // Sample 0 lies 32768 / 128 = 256 scale units below the location, so raising the landscape by
  // that much brings height 0 to z = 0. With Scale Z 100.0015 this is 25600.3906.
  numbers.push_back({"Location Z", Number(256.0 * scaleZ)});
  // Cell size is in metres and Unreal's unit is the centimetre, hence the factor 100.
  numbers.push_back({"Scale X, Y", Number(f.Units.CellSize * 100)});
  numbers.push_back({"Scale Z", Number(scaleZ)});
  return numbers;
}

// Rows for two terrain add-ons, told apart by their label. Terrain3D reads heights already in
// metres and needs no height range, while HTerrain reads 16-bit samples and needs the heights that
// the lowest and highest sample stand for. HTerrain's Size is a count of samples, not metres.
TNumbers GodotNumbers(const TImportFacts& f) {
  return {
      {"Terrain3D: Import Scale", "1 (the samples are metres)"}, {"Terrain3D: Height Offset", "0"},
      {"Terrain3D: Vertex Spacing", Number(f.Units.CellSize)},   {"HTerrain: Min Height", "0"},
      {"HTerrain: Max Height", Number(f.Units.HeightScale)},     {"HTerrain: Size", Number(f.Side)},
      {"HTerrain: Map Scale", Number(f.Units.CellSize)}};
}

// The mesh already carries its scale, so these values are for checking the imported object rather
// than for typing in.
TNumbers BlenderNumbers(const TImportFacts& f) {
  const double across = (f.Side - 1) * f.Units.CellSize;
  return {{"Import settings", "as the importer offers them (nothing to change)"},
          {"Size X, Y (m)", Number(across)},
          {"Lowest, highest Z (m)", Number(f.LowMetres) + ", " + Number(f.HighMetres)}};
}

// The steps before the numbers, one engine each.
const char* Steps(TEngine engine) {
  // PREFIX in these texts is a placeholder that ImportNotes replaces with the real file prefix; it
  // must be spelled exactly so wherever a file is named.
  switch (engine) {
    case TEngine::Unity:
      return "Terrain: create a Terrain, then in its Settings (gear) > Texture Resolutions > "
             "Import "
             "Raw..., choose PREFIX.raw and type the numbers below.\n"
             "Layers: add six Terrain Layers in this order: Rock, Grass, Trees, Sand, Snow, "
             "Water.\n"
             "Splat maps: PREFIX-splat0.png holds Rock, Grass, Trees, Sand in R, G, B, A and\n"
             "PREFIX-splat1.png Snow and Water in R and G; set them as the terrain's alphamaps\n"
             "(TerrainData.SetAlphamaps, weights / 255, row 0 of the picture at the north edge).\n"
             "PREFIX-albedo.png is the land's colour without light, for a base colour or a "
             "check.\n";
    case TEngine::Unreal:
      return "Landscape mode > Manage > New > Import from File: choose PREFIX.png (with --tiles,\n"
             "PREFIX_x0_y0.png and tick World Partition: Unreal finds the other tiles by their\n"
             "_xN_yN names) and type the numbers below. Unreal puts sample 32768 at z = 0 before\n"
             "the location; Location Z below puts height 0 at z = 0.\n"
             "Layers: add Weight-Blended layers named Rock, Grass, Trees, Sand, Snow and Water "
             "and\n"
             "import each from PREFIX-rock.png ... PREFIX-water.png (8-bit, 255 together).\n";
    case TEngine::Godot:
      return "Terrain3D: Terrain3D > Importer: choose PREFIX.exr as the height file (metres; "
             "Godot's\n"
             "own PNG loader reads 8 bits only, so no PNG heightmap is written), then the "
             "numbers.\n"
             "HTerrain: Terrain > Import: heightmap PREFIX.r16 (16-bit raw, little-endian),\n"
             "splatmap PREFIX-splat.png (R rock, G grass and trees, B sand and water beds, A "
             "snow),\n"
             "colormap PREFIX-albedo.png, and the numbers below.\n";
    case TEngine::Blender:
      return "File > Import > glTF 2.0: choose PREFIX.glb (with --tiles and --mesh-error, select\n"
             "PREFIX_x0_y0.glb ... together: each tile lies at its own place). The importer turns\n"
             "glTF's Y up into Blender's Z up; the mesh lies with north at +Y, seen from above as\n"
             "the satellite picture, and carries the albedo (colours without light) as its base\n"
             "colour.\n";
  }
  return "";
}

}  // namespace

const char* EngineName(TEngine engine) { return Names[static_cast<int>(engine)]; }

// The match is exact, case included; an unknown name gives an empty result and leaves the message
// to the caller.
std::optional<TEngine> EngineNamed(const std::string& name) {
  for (TEngine engine : Engines)
    if (name == EngineName(engine)) return engine;
  return std::nullopt;
}

// The nearest size in the table, which may be smaller or larger than `side`: 1025 gives 1009. A
// tie keeps the smaller size, as 757 does, 252 away from both 505 and 1009.
int UnrealSize(int side) {
  int best = UnrealLayouts[0].Side;
  for (const TUnrealLayout& layout : UnrealLayouts)
    if (std::abs(layout.Side - side) < std::abs(best - side)) best = layout.Side;
  return best;
}

// The default tolerance follows the height range: a HeightScale of 512 gives 0.25.
double BlenderMeshError(const TUnits& units) { return units.HeightScale / 2048; }

// Writes over the output names and formats its engine uses, but leaves an export size or mesh
// error that is already set. Tiles and Units are read here, so they must hold their final values
// before the call, and Tiles must not be zero. Call it once per request, since Godot's second
// heightmap is appended.
void ApplyEngine(TEngine engine, const std::string& prefix, int side, TExportRequest& request) {
  request.Engine = engine;
  request.ImportNotes = prefix + "-import.txt";
  const auto heightmap = [&](const char* extension, THeightmapFormat format) {
    request.Heightmap = prefix + extension;
    request.HeightmapFormat = format;
    request.Sidecar = true;
  };
  const auto splats = [&](TSplatLayout layout) {
    request.SplatPrefix = prefix;
    request.SplatLayout = layout;
    request.Albedo = prefix + "-albedo" + AlbedoExtension;
  };
  switch (engine) {
    case TEngine::Unity:
      heightmap(".raw", THeightmapFormat::Raw16);
      splats(TSplatLayout::Pairs);
      break;
    case TEngine::Unreal:
      heightmap(".png", THeightmapFormat::Png16);
      request.MasksPrefix = prefix;
      if (!request.ExportSize) {
        // The tiles must still meet: the nearest size they divide.
        const int size = UnrealSize(side);
        // Tiles share their edge samples, so it is the Side - 1 cells that must divide evenly.
        // 1009 works with 4 tiles a side (1008 / 4 = 252) but not with 5; then the size stays
        // unset.
        if ((size - 1) % request.Tiles == 0) request.ExportSize = size;
      }
      break;
    case TEngine::Godot:
      heightmap(".exr", THeightmapFormat::Exr);
      // The main heightmap is the EXR for Terrain3D; HTerrain takes the same heights from this raw
      // file.
      request.MoreHeightmaps.push_back({prefix + ".r16", THeightmapFormat::Raw16});
      splats(TSplatLayout::Single);
      break;
    case TEngine::Blender:
      request.Mesh = prefix + ".glb";
      request.MeshFormat = TMeshFormat::Glb;
      if (!request.MeshError) request.MeshError = BlenderMeshError(request.Units);
      break;
  }
}

// Label and value pairs in the order they are to be listed; the values are ready text, already
// rounded by Number.
std::vector<std::pair<std::string, std::string>> ImportNumbers(TEngine engine,
                                                               const TImportFacts& facts) {
  switch (engine) {
    case TEngine::Unity: return UnityNumbers(facts);
    case TEngine::Unreal: return UnrealNumbers(facts);
    case TEngine::Godot: return GodotNumbers(facts);
    case TEngine::Blender: return BlenderNumbers(facts);
  }
  return {};
}

// Builds the whole text in memory: title, steps, one "label: value" line per number, then the
// heights and cell size, which are given for every engine. The facts must describe the files as
// exported, since a resized export changes both side and cell size.
std::string ImportNotes(TEngine engine, const std::string& prefix, const TImportFacts& facts) {
  const auto named = [&](std::string text) {
    for (std::size_t at; (at = text.find("PREFIX")) != std::string::npos;)
      text.replace(at, 6, prefix);
    return text;
  };
  std::string text = "Orvane 2: importing into " + std::string(EngineName(engine)) + "\n\n" +
                     named(Steps(engine)) + "\n";
  for (const auto& [what, value] : ImportNumbers(engine, facts))
    text += named(what) + ": " + named(value) + "\n";
  text += "\nHeights: " + Number(facts.LowMetres) + " m to " + Number(facts.HighMetres) +
          " m; cell size " + Number(facts.Units.CellSize) +
          " m; height 65535 = " + Number(facts.Units.HeightScale) + " m.\n";
  return text;
}

}  // namespace orvane::exports

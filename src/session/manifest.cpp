/*
 * Records the tile files of a build, with sizes and SHA-256 sums, as a JSON document, and later
 * checks the disk against it. For writing, DescribeTiles measures the finished files and
 * WriteManifest saves the text from ToJson. For reading, a document passes through ReadDocument,
 * Parse and FromJson; JoinManifest does this for a whole manifest and its per-tile parts and
 * merges them, and CheckManifest compares a manifest with the disk. Paths are kept relative to the
 * manifest's folder, so RelativeTo and FromFolder must stay inverses.
 */
#include "session/manifest.h"

#include <nettle/sha2.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "export/region.h"
#include "session/tile_build.h"
#include "system/save_file.h"
#include "system/write_file.h"

namespace orvane::session {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// What the document calls itself, so that a sidecar or another JSON file is not taken for one.
constexpr const char* Kind = "orvane2 tile manifest";
// FromJson accepts exactly this number, so raising it turns away every manifest written before.
constexpr int Version = 1;

fs::path Folder(const std::string& manifest) {
  return fs::absolute(fs::path(manifest)).lexically_normal().parent_path();
}

// Purely lexical, without resolving symbolic links: from folder /a/b, /a/c/t.bmp becomes
// ../c/t.bmp. lexically_relative gives an empty path when no relative form exists; the absolute
// path is stored then, and FromFolder hands it back unchanged.
std::string RelativeTo(const fs::path& folder, const std::string& path) {
  const fs::path absolute = fs::absolute(fs::path(path)).lexically_normal();
  const fs::path relative = absolute.lexically_relative(folder);
  return relative.empty() ? absolute.string() : relative.string();
}

std::string FromFolder(const fs::path& folder, const std::string& path) {
  const fs::path p(path);
  return p.is_absolute() ? path : (folder / p).string();
}

// What must agree for tiles to be of one build: the map, what makes it, and the files it writes
// (the command may differ in what leaves the files alone, such as -q or the order of options).
json Identity(const json& document) {
  // The comparison ignores key order within objects, since json keeps keys sorted, but the order
  // of outputs counts. JoinManifest calls Parse first, so these keys are known to exist here.
  return json{{"map", document.at("map")},
              {"recipe", document.at("recipe")},
              {"outputs", document.at("outputs")}};
}

ordered_json ToJson(const TManifest& m) {
  ordered_json tiles = ordered_json::array();
  for (const TManifestTile& tile : m.Tiles) {
    ordered_json files = ordered_json::array();
    for (const TManifestFile& file : tile.Files)
      files.push_back({{"path", file.Path}, {"bytes", file.Bytes}, {"sha256", file.Sha256}});
    tiles.push_back({{"i", tile.Tile.I}, {"j", tile.Tile.J}, {"files", files}});
  }
  // Parsing with exceptions off gives a discarded value for text that is not JSON; such a recipe
  // is stored as a plain string, and FromJson tells the two forms apart with is_string.
  ordered_json recipe = ordered_json::parse(m.Recipe, nullptr, false);
  if (recipe.is_discarded()) recipe = m.Recipe;
  return ordered_json{{"manifest", Kind},
              {"version", Version},
              {"map",
               {{"side", m.Options.Side},
                {"seed", m.Seed},
                {"erosion", m.Options.ErosionStrength},
                {"talus", m.Options.TalusDegrees},
                {"rivers", m.Options.Rivers},
                {"lakes", m.Options.Lakes},
                {"edges", std::string(EdgesName(m.Options.Edges))},
                {"tiles", m.Split}}},
              {"recipe", recipe},
              {"directory", m.Directory},
              {"command", m.Command},
              {"outputs", m.Outputs},
              {"tiles", tiles}};
}

TManifest FromJson(const json& d) {
  if (!d.is_object() || d.value("manifest", std::string()) != Kind)
    throw std::invalid_argument("not a tile manifest of orvane2");
  if (d.at("version").get<int>() != Version)
    throw std::invalid_argument("a manifest of version " + d.at("version").dump() +
                                "; this program reads version " + std::to_string(Version));
  TManifest m;
  const json& map = d.at("map");
  m.Options.Side = map.at("side").get<int>();
  m.Seed = map.at("seed").get<int>();
  m.Options.ErosionStrength = map.at("erosion").get<int>();
  m.Options.TalusDegrees = map.at("talus").get<int>();
  m.Options.Rivers = map.at("rivers").get<int>();
  m.Options.Lakes = map.at("lakes").get<int>();
  const auto edges = EdgesNamed(map.at("edges").get<std::string>());
  if (!edges) throw std::invalid_argument("map.edges must be open or island");
  m.Options.Edges = *edges;
  m.Split = map.at("tiles").get<int>();
  // The remainder is taken only once both checks have accepted the numbers. For a side of 513, a
  // split of 4 leaves 512 % 4 = 0, while 3 would leave 2 and be refused.
  if (!IsMapSide(m.Options.Side) || !exports::IsTileCount(m.Split) ||
      (m.Options.Side - 1) % m.Split != 0)
    throw std::invalid_argument("map.side and map.tiles are no map and split of this program");
  const json& recipe = d.at("recipe");
  m.Recipe = recipe.is_string() ? recipe.get<std::string>() : recipe.dump(2);
  m.Directory = d.at("directory").get<std::string>();
  m.Command = d.at("command").get<std::vector<std::string>>();
  m.Outputs = d.at("outputs").get<std::vector<std::string>>();
  for (const json& tile : d.at("tiles")) {
    TManifestTile t{{tile.at("i").get<int>(), tile.at("j").get<int>()}, {}};
    if (t.Tile.I < 0 || t.Tile.J < 0 || t.Tile.I >= m.Split || t.Tile.J >= m.Split)
      throw std::invalid_argument("tile " + std::to_string(t.Tile.I) + "," +
                                  std::to_string(t.Tile.J) + " lies outside the split");
    for (const json& file : tile.at("files"))
      t.Files.push_back({file.at("path").get<std::string>(), file.at("bytes").get<std::uint64_t>(),
                         file.at("sha256").get<std::string>()});
    m.Tiles.push_back(std::move(t));
  }
  return m;
}

// Parses without exceptions, so malformed text, an empty file included, ends in the same
// TManifestError. The document is returned unconverted because JoinManifest needs it for Identity
// as well as for Parse.
json ReadDocument(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TManifestError(path + ": " + FileErrorText(errno));
  std::ostringstream text;
  text << in.rdbuf();
  const json document = json::parse(text.str(), nullptr, false);
  if (document.is_discarded()) throw TManifestError(path + ": not a JSON document");
  return document;
}

TManifest Parse(const std::string& path, const json& document) {
  try {
    return FromJson(document);
  } catch (const std::exception& error) {  // nlohmann's errors and ours
    throw TManifestError(path + ": " + error.what());
  }
}

// "name_x{i}_y{j}.json" for the manifest "name.json": the tile, or none.
std::optional<TTileChoice> PartTile(const std::string& file, const std::string& stem,
                                    const std::string& extension) {
  const std::string head = stem + "_x";
  if (!file.starts_with(head) || !file.ends_with(extension)) return std::nullopt;
  // With stem "name" and extension ".json", "name_x3_y12.json" leaves "3_y12", which gives I = 3
  // and J = 12.
  const std::string middle =
      file.substr(head.size(), file.size() - head.size() - extension.size());  // "{i}_y{j}"
  const auto y = middle.find("_y");
  const auto whole = [](const std::string& digits) -> std::optional<int> {
    // A limit of four digits keeps std::stoi far from overflow, and the digit test rules out the
    // signs and spaces that stoi would accept.
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    return std::stoi(digits);
  };
  if (y == std::string::npos) return std::nullopt;
  const auto i = whole(middle.substr(0, y)), j = whole(middle.substr(y + 2));
  if (!i || !j) return std::nullopt;
  return TTileChoice{*i, *j};
}

void SortTiles(std::vector<TManifestTile>& tiles) {
  std::sort(tiles.begin(), tiles.end(), [](const TManifestTile& a, const TManifestTile& b) {
    return a.Tile.J != b.Tile.J ? a.Tile.J < b.Tile.J : a.Tile.I < b.Tile.I;
  });
}

}  // namespace

const TManifestTile* TManifest::Find(TTileChoice tile) const {
  for (const TManifestTile& t : Tiles)
    if (t.Tile == tile) return &t;
  return nullptr;
}

std::string FileSha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TFileError(path, FileErrorText(errno));
  sha256_ctx context{};
  sha256_init(&context);
  std::vector<char> buffer(1 << 20);
  // A read that reaches the end comes up short and sets eof and fail, so gcount decides how much
  // is hashed: 2.5 MiB goes in as 1, 1 and 0.5 MiB. An empty file adds nothing and yields the
  // digest of no bytes.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.gcount() > 0)
      sha256_update(&context, static_cast<std::size_t>(in.gcount()),
                    reinterpret_cast<const std::uint8_t*>(buffer.data()));
  }
  // End of file also ends the loop, so bad() picks out a real read error; errno may still be 0
  // then, and EIO stands in.
  if (in.bad()) throw TFileError(path, FileErrorText(errno != 0 ? errno : EIO));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += hex[byte >> 4];
    text += hex[byte & 15];
  }
  return text;
}

std::string ManifestPartPath(const std::string& path, TTileChoice tile) {
  return exports::TilePath(path, tile.I, tile.J);
}

// Runs after the build, as each tile file has to be on disk to be measured and hashed; a missing
// one throws TFileError. Files are grouped by piece number, and since std::map iterates in
// ascending order the tiles come out row by row.
std::vector<TManifestTile> DescribeTiles(const TRequest& request, const TPlan& plan,
                                         const std::string& path) {
  const int tiles = request.Exports.Tiles;
  const fs::path folder = Folder(path);
  std::map<int, TManifestTile> byPiece;
  for (const TPlannedFile& file : plan.Files) {
    if (!IsCutIntoTiles(request, plan, file)) continue;
    const int piece = plan.Exports[*file.Export].Piece;
    TManifestTile& tile = byPiece[piece];
    // Pieces are numbered along rows: with 4 tiles a side, piece 6 is I = 6 % 4 = 2, J = 6 / 4 =
    // 1.
    tile.Tile = TTileChoice{piece % tiles, piece / tiles};
    struct stat status {};
    if (::stat(file.Path.c_str(), &status) != 0) throw TFileError(file.Path, FileErrorText(errno));
    tile.Files.push_back({RelativeTo(folder, file.Path),
                          static_cast<std::uint64_t>(status.st_size), FileSha256(file.Path)});
  }
  std::vector<TManifestTile> result;
  for (auto& [piece, tile] : byPiece) result.push_back(std::move(tile));
  return result;
}

void WriteManifest(const std::string& path, const TManifest& manifest) {
  const std::string text = ToJson(manifest).dump(2) + "\n";
  WriteWholeFile(path, text.data(), text.size());
}

TManifest ReadManifest(const std::string& path) { return Parse(path, ReadDocument(path)); }

// The manifest at path is read first if present, then its parts in name order, and either source
// alone is enough. A later document replaces an earlier one's entry for the same tile; command,
// directory and the other fields come from the first document read.
TJoinedManifest JoinManifest(const std::string& path) {
  const fs::path p(path);
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::optional<json> identity;
  std::string identityOf;
  TJoinedManifest joined;
  std::map<std::pair<int, int>, TManifestTile> tiles;
  std::optional<TManifest> first;
  const auto take = [&](const std::string& file, bool part) {
    const json document = ReadDocument(file);
    TManifest manifest = Parse(file, document);
    const json same = Identity(document);
    if (!identity) {
      identity = same;
      identityOf = file;
    } else if (same != *identity) {
      throw TManifestError(file + ": of another map or other outputs than " + identityOf);
    }
    for (TManifestTile& tile : manifest.Tiles) {
      // A part may hold only the tile its own name gives: name_x1_y0.json listing tile 0,1 is
      // refused. A part with no tiles passes.
      if (part && !(tile.Tile == PartTile(fs::path(file).filename().string(), p.stem().string(),
                                          p.extension().string())))
        throw TManifestError(file + ": holds tile " + std::to_string(tile.Tile.I) + "," +
                             std::to_string(tile.Tile.J) + ", not the tile of its name");
      tiles[{tile.Tile.J, tile.Tile.I}] = std::move(tile);
    }
    // By now the loop has moved the tiles out; the hollow entries left in first are cleared before
    // the merged ones go in.
    if (!first) first = std::move(manifest);
    if (part) joined.Parts.push_back(file);
  };
  std::error_code missing;
  if (fs::exists(p, missing)) take(path, false);
  std::vector<std::string> parts;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (PartTile(entry.path().filename().string(), p.stem().string(), p.extension().string()))
      parts.push_back((folder / entry.path().filename()).string());
  if (error) throw TManifestError(folder.string() + ": " + error.message());
  // Directory order is unspecified; sorting makes it repeatable which part wins and which is named
  // in an error. The order is by text, so _x10 comes before _x2.
  std::sort(parts.begin(), parts.end());
  for (const std::string& part : parts) take(part, true);
  if (!first) throw TManifestError(path + ": neither the manifest nor a part of it is there");
  joined.Manifest = std::move(*first);
  joined.Manifest.Tiles.clear();
  for (auto& [place, tile] : tiles) joined.Manifest.Tiles.push_back(std::move(tile));
  SortTiles(joined.Manifest.Tiles);
  return joined;
}

// Goes through each i, j of the split rather than the listed tiles, so that a tile absent from the
// manifest is noticed. Problems are collected, not thrown, and tiles without any are left out: an
// empty result means each tile has files whose size and checksum match.
std::vector<TTileProblem> CheckManifest(const TManifest& manifest, const std::string& path) {
  const fs::path folder = Folder(path);
  std::vector<TTileProblem> problems;
  for (int j = 0; j < manifest.Split; ++j)
    for (int i = 0; i < manifest.Split; ++i) {
      TTileProblem problem{{i, j}, {}};
      const TManifestTile* tile = manifest.Find({i, j});
      if (tile == nullptr || tile->Files.empty()) problem.Problems.push_back("not built");
      for (std::size_t f = 0; tile != nullptr && f < tile->Files.size(); ++f) {
        const TManifestFile& file = tile->Files[f];
        const std::string onDisk = FromFolder(folder, file.Path);
        struct stat status {};
        if (::stat(onDisk.c_str(), &status) != 0) {
          problem.Problems.push_back(file.Path + ": missing");
        } else if (static_cast<std::uint64_t>(status.st_size) != file.Bytes) {
          problem.Problems.push_back(file.Path + ": " + std::to_string(status.st_size) +
                                     " bytes, the manifest says " + std::to_string(file.Bytes));
        } else {
          // Hashing reads the whole file, so it is left until the size has matched.
          std::string sum;
          try {
            sum = FileSha256(onDisk);
          } catch (const TFileError& error) {
            problem.Problems.push_back(file.Path + ": " + error.Reason);
            continue;
          }
          if (sum != file.Sha256) problem.Problems.push_back(file.Path + ": its checksum differs");
        }
      }
      if (!problem.Problems.empty()) problems.push_back(std::move(problem));
    }
  return problems;
}

}  // namespace orvane::session

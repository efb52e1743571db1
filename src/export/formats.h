// The file formats the program writes, one row each: the extension that names it, the format, the
// words a list offers it with (none: accepted by its extension, not offered) and the companions
// written beside it. The tool reads a file's format from these rows, the export dialog offers them,
// and the export set names the companions from them. A new format is one more row.
#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>

#include "export/heights.h"
#include "export/trees.h"
#include "picture/picture_file.h"

namespace orvane::exports {

enum class TMeshFormat { Glb, Obj, Stl };

template <typename TFormat>
struct TFormatRow {
  const char* Extension;  // lower case, with its dot
  TFormat Format;
  const char* Text;  // as a list offers it; nullptr: not offered
  std::span<const char* const> Companions =
      {};  // extensions of the files written beside it, in order
};

inline constexpr const char* ObjCompanions[] = {".png", ".mtl"};  // the texture, then the material

inline constexpr TFormatRow<TPictureFormat> PictureFormats[] = {
    {".bmp", TPictureFormat::Bmp, "BMP"},
    {".png", TPictureFormat::Png, "PNG"},
};

inline constexpr TFormatRow<THeightmapFormat> HeightmapFormats[] = {
    {".png", THeightmapFormat::Png16, "16-bit PNG"},
    {".r16", THeightmapFormat::Raw16, "16-bit raw (.r16)"},
    {".raw", THeightmapFormat::Raw16, nullptr},
    {".exr", THeightmapFormat::Exr, "32-bit float OpenEXR (metres)"},
    {".tif", THeightmapFormat::Tiff, "32-bit float TIFF (metres)"},
    {".tiff", THeightmapFormat::Tiff, nullptr},
};

inline constexpr TFormatRow<TMeshFormat> MeshFormats[] = {
    {".glb", TMeshFormat::Glb, "glTF binary (.glb)"},
    {".obj", TMeshFormat::Obj, "Wavefront OBJ (.obj, .mtl, .png)", ObjCompanions},
    {".stl", TMeshFormat::Stl, "STL solid for printing (.stl)"},
};

inline constexpr TFormatRow<TTreeListFormat> TreeListFormats[] = {
    {".csv", TTreeListFormat::Csv, "CSV"},
    {".json", TTreeListFormat::Json, "JSON"},
};

inline constexpr const char* NormalsExtension = ".png";
inline constexpr const char* AlbedoExtension = ".png";
inline constexpr const char* SplatExtension = ".png";
inline constexpr const char* MaskExtension = ".png";
inline constexpr const char* SidecarExtension = ".json";

// The path's extension in lower case, with its dot ("" for none).
std::string LowerExtension(const std::string& path);

// The row whose extension the path has, in any case; none for an extension no row names.
template <typename TFormat, std::size_t N>
std::optional<TFormatRow<TFormat>> FormatOf(const TFormatRow<TFormat> (&rows)[N],
                                            const std::string& path) {
  const std::string extension = LowerExtension(path);
  for (const auto& row : rows)
    if (extension == row.Extension) return row;
  return std::nullopt;
}

// The first row of a format: its usual extension and its companions.
template <typename TFormat, std::size_t N>
const TFormatRow<TFormat>& RowOf(const TFormatRow<TFormat> (&rows)[N], TFormat format) {
  return *std::find_if(std::begin(rows), std::end(rows),
                       [&](const auto& row) { return row.Format == format; });
}

// The extensions the rows accept, for a message: ".glb, .obj or .stl".
template <typename TFormat, std::size_t N>
std::string ExtensionList(const TFormatRow<TFormat> (&rows)[N]) {
  std::string list;
  for (std::size_t i = 0; i < N; ++i)
    list += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(rows[i].Extension);
  return list;
}

}  // namespace orvane::exports

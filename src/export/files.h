// Files as the exports write them: the pictures as PNG beside the window's BMP, and the save path
// for every file. Each file is produced in pieces into a sink (TByteSink), which WriteFile connects
// to the save path (TSaveFile), so that a 4097 map's files never hold a second copy of it and a
// failure never leaves a partial file under the final name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/sink.h"
#include "model/map_store.h"

namespace orvane::exports {

// The render buffer's top-left width x height pixels as an 8-bit RGB PNG, rows top to bottom:
// the same pixels as the BMP the window writes.
void WritePicturePng(const TRenderBuffer& buffer, int width, int height, const TByteSink& sink);

// The whole of an encoding in memory (small pictures, tests).
std::vector<std::uint8_t> Collect(const std::function<void(const TByteSink&)>& encode);

// Writes what `encode` produces as the whole file `path`. Throws TFileError naming the file and
// the reason.
void WriteFile(const std::string& path, const std::function<void(const TByteSink&)>& encode);

// Writes the bytes as the whole file `path`. Throws TFileError naming the file and the reason.
void WriteWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace orvane::exports

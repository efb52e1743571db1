// Whole files from streams: a writer produces a file in pieces into a sink (TByteSink), and
// WriteFile connects the sink to the save path (TSaveFile), so that a large file is never held
// twice in memory and a failure never leaves a partial file under the final name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "system/sink.h"

namespace orvane {

// Writes what `encode` produces as the whole file `path`. Throws TFileError naming the file and
// the reason.
void WriteFile(const std::string& path, const std::function<void(const TByteSink&)>& encode);

// Writes the bytes as the whole file `path`. Throws TFileError naming the file and the reason.
void WriteWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace orvane

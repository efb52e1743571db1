/*
 * Runs an encoder against an open save, piece by piece.
 */
#include "system/write_file.h"

#include "system/save_file.h"

namespace orvane {

void WriteFile(const std::string& path, const std::function<void(const TByteSink&)>& encode) {
  TSaveFile file(path);
  encode([&](const void* data, std::size_t size) { file.Write(data, size); });
  // Reached only if encode returns; when it throws, the destructor of `file` discards the save.
  file.Commit();
}

void WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
  WriteFile(path, [&](const TByteSink& sink) { sink(data, size); });
}

}  // namespace orvane

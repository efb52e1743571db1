/*
 * Batches small writes into blocks for a sink and gathers an encoding in memory; a writer must end
 * with Flush, or the bytes still held never reach the sink.
 */
#include "system/sink.h"

#include <cstring>

namespace orvane {

TSinkBuffer::TSinkBuffer(const TByteSink& sink, std::size_t block) : sink_(sink), buffer_(block) {}

void TSinkBuffer::Write(const void* data, std::size_t size) {
  written_ += size;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (used_ + size > buffer_.size()) {
    Flush();
    if (size >= buffer_.size()) {  // a large piece goes on as it is
      sink_(bytes, size);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, bytes, size);
  used_ += size;
}

void TSinkBuffer::Flush() {
  if (used_ == 0) return;
  const std::size_t size = used_;
  // Emptied before the sink is called, so that a sink that throws is not handed the same bytes
  // again.
  used_ = 0;
  sink_(buffer_.data(), size);
}

std::vector<std::uint8_t> Collect(const std::function<void(const TByteSink&)>& encode) {
  std::vector<std::uint8_t> bytes;
  encode([&](const void* data, std::size_t size) {
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
  });
  return bytes;
}

}  // namespace orvane

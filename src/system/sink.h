// Where a file's bytes go. Every file writer of the program produces its file as a stream of bytes
// into a sink, in file order, and never sees a file name: WriteFile (write_file.h) connects the sink
// to the save path. A sink reports failure by throwing; the writer lets the exception pass and stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvane {

// Takes the next `size` bytes of the file.
using TByteSink = std::function<void(const void* data, std::size_t size)>;

// Gathers small writes into blocks of about `block` bytes before handing them on, so that a writer
// may emit a row or a number at a time. Flush hands on what is left; nothing is flushed on
// destruction, so a failed export passes on no further bytes.
class TSinkBuffer {
 public:
  explicit TSinkBuffer(const TByteSink& sink, std::size_t block = std::size_t{1} << 20);
  TSinkBuffer(const TSinkBuffer&) = delete;
  TSinkBuffer& operator=(const TSinkBuffer&) = delete;

  void Write(const void* data, std::size_t size);
  void Flush();
  // Bytes taken so far, flushed or not.
  std::size_t Written() const { return written_; }

 private:
  const TByteSink& sink_;
  std::vector<unsigned char> buffer_;
  std::size_t used_ = 0;
  std::size_t written_ = 0;
};

// A sink that keeps every byte, for encoders that must finish a file in memory before it can be
// written in order, and for tests.
struct TMemorySink {
  std::vector<unsigned char> Bytes;
  TByteSink Sink() {
    return [this](const void* data, std::size_t size) {
      const auto* bytes = static_cast<const unsigned char*>(data);
      Bytes.insert(Bytes.end(), bytes, bytes + size);
    };
  }
};

// The whole of an encoding in memory (small files, tests).
std::vector<std::uint8_t> Collect(const std::function<void(const TByteSink&)>& encode);

}  // namespace orvane

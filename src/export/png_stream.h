// A PNG encoder that takes its picture a row at a time and passes the file on to a sink as it goes,
// so that no export holds a whole picture in memory.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "export/sink.h"

namespace orvane::exports {

// How a picture is compressed. Every export picks the quickest setting that still compresses its
// kind of picture well: flat masks compress almost to nothing at level 1, and colour and normal
// pictures gain little from higher levels at several times the cost.
struct TPngCompression {
  int Level = 1;           // zlib 0..9
  int Filter = 0x10;       // PNG_FILTER_* bits; 0x10 is "sub"
  int Strategy = 0;        // zlib strategy: 0 default, 3 runs only
};

class TPngStream {
 public:
  // colourType: 0 grey, 2 RGB (PNG's numbers). Throws if the encoder cannot start.
  TPngStream(const TByteSink& sink, int width, int height, int bitDepth, int colourType,
             TPngCompression compression = {});
  ~TPngStream();
  TPngStream(const TPngStream&) = delete;
  TPngStream& operator=(const TPngStream&) = delete;

  // The next row, width x channels samples (16-bit samples big-endian). A failure of the sink
  // passes through as its own exception; an encoder failure as std::runtime_error.
  void WriteRow(const std::uint8_t* row);
  // After the last row: ends the file and hands on every remaining byte.
  void Finish();

  struct TState;  // the encoder's state, inside png_stream.cpp

 private:
  std::unique_ptr<TState> state_;
};

}  // namespace orvane::exports

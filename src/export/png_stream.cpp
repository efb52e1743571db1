#include "export/png_stream.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace orvane::exports {

// libpng reports errors by jumping back to the setjmp of the call that entered it. A failure of the
// sink is caught in the write callback, kept, turned into a libpng error (no C++ object is alive in
// the callback by then) and thrown again once control is back in C++ code.
struct TPngStream::TState {
  TSinkBuffer Out;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::exception_ptr SinkError;
  int Rows = 0;
  int Height = 0;

  explicit TState(const TByteSink& sink) : Out(sink) {}
  ~TState() {
    if (Png != nullptr) png_destroy_write_struct(&Png, Info != nullptr ? &Info : nullptr);
  }

  [[noreturn]] void Fail() {
    if (SinkError) std::rethrow_exception(SinkError);
    throw std::runtime_error("The PNG picture could not be encoded");
  }
};

namespace {

void WriteToSink(png_structp png, png_bytep data, png_size_t size) {
  auto* state = static_cast<TPngStream::TState*>(png_get_io_ptr(png));
  try {
    state->Out.Write(data, size);
  } catch (...) {
    state->SinkError = std::current_exception();
  }
  if (state->SinkError) png_error(png, "the sink failed");
}

void FlushNothing(png_structp) {}
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

TPngStream::TPngStream(const TByteSink& sink, int width, int height, int bitDepth, int colourType,
                       TPngCompression compression)
    : state_(std::make_unique<TState>(sink)) {
  TState& s = *state_;
  s.Height = height;
  s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (s.Png == nullptr) throw std::runtime_error("The PNG encoder could not start");
  s.Info = png_create_info_struct(s.Png);
  if (s.Info == nullptr) throw std::runtime_error("The PNG encoder could not start");
  if (setjmp(png_jmpbuf(s.Png))) s.Fail();
  png_set_write_fn(s.Png, &s, WriteToSink, FlushNothing);
  png_set_compression_level(s.Png, compression.Level);
  png_set_compression_strategy(s.Png, compression.Strategy);
  png_set_compression_buffer_size(s.Png, 1 << 17);
  png_set_filter(s.Png, PNG_FILTER_TYPE_BASE, compression.Filter);
  png_set_IHDR(s.Png, s.Info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.Png, s.Info);
}

TPngStream::~TPngStream() = default;

void TPngStream::WriteRow(const std::uint8_t* row) {
  TState& s = *state_;
  if (s.Rows >= s.Height) throw std::logic_error("more PNG rows than the picture has");
  if (setjmp(png_jmpbuf(s.Png))) s.Fail();
  png_write_row(s.Png, row);
  ++s.Rows;
}

void TPngStream::Finish() {
  TState& s = *state_;
  if (s.Rows != s.Height) throw std::logic_error("fewer PNG rows than the picture has");
  if (setjmp(png_jmpbuf(s.Png))) s.Fail();
  png_write_end(s.Png, nullptr);
  s.Out.Flush();
}

}  // namespace orvane::exports

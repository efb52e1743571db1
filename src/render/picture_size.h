// The size of a picture the views paint and save: Width columns by Height rows.
#pragma once

namespace orvane {

struct TPictureSize {
  int Width = 0;
  int Height = 0;

  friend bool operator==(const TPictureSize&, const TPictureSize&) = default;
};

}  // namespace orvane

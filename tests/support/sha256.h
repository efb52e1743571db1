// SHA-256, for comparing written pictures with the reference checksums.
#pragma once

#include <string>

namespace orvane::testing {

// 64 lowercase hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);

}  // namespace orvane::testing

/*
 * Range-checked conversions of extended reals to 32-bit integers, and the packing and unpacking of
 * the six-byte real. Packing goes through Store48 first, so rounding and range errors are settled
 * before a byte is written.
 */
#include "model/numeric.h"

#include <cmath>

namespace orvane {

using namespace numeric_detail;

namespace numeric_detail {

void ThrowInvalidOperation() { throw TFloatError("Invalid floating point operation"); }
void ThrowOverflow() { throw TFloatError("Floating point overflow"); }

}  // namespace numeric_detail

std::int32_t TruncDirect(long double x) {
  // Negated so that NaN, which fails both comparisons, throws too; -2147483648.9 passes and
  // truncates to -2147483648.
  if (!(x > -2147483649.0L && x < 2147483648.0L))
    throw TFloatError("Invalid floating point operation");
  return static_cast<std::int32_t>(x);
}

std::int32_t Round(long double x) {
  // nearbyintl follows the current rounding mode: 2.5 gives 2 only under the default, ties to
  // even.
  const long double r = std::nearbyintl(x);
  if (!(r >= -2147483648.0L && r <= 2147483647.0L))
    throw TFloatError("Invalid floating point operation");
  return static_cast<std::int32_t>(r);
}

std::array<std::uint8_t, 6> Real48Bytes(long double x) {
  const long double stored = Store48(x);
  std::array<std::uint8_t, 6> bytes{};
  if (stored == 0.0L) return bytes;
  const TExtendedBits bits = BitsOf(stored);
  bytes[0] = static_cast<std::uint8_t>((bits.signExponent & 0x7FFF) - kExtendedBias + kReal48Bias);
  // Drops the leading 1 of the 40 kept bits, which frees bit 7 of the last byte for the sign.
  const std::uint64_t fraction = (bits.significand >> 24) & ((std::uint64_t{1} << 39) - 1);
  for (int i = 0; i < 5; ++i) bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  if (bits.signExponent & 0x8000) bytes[5] |= 0x80;
  return bytes;
}

long double Real48Value(const std::array<std::uint8_t, 6>& bytes) {
  if (bytes[0] == 0) return 0.0L;
  std::uint64_t fraction = 0;
  for (int i = 4; i >= 0; --i) fraction = (fraction << 8) | bytes[1 + i];
  fraction &= (std::uint64_t{1} << 39) - 1;
  // Puts the leading 1 back: for 1.0, 2^39 scaled by 129 - 129 - 39.
  const long double magnitude = std::ldexp(
      static_cast<long double>(fraction | (std::uint64_t{1} << 39)), bytes[0] - kReal48Bias - 39);
  return (bytes[5] & 0x80) ? -magnitude : magnitude;
}

}  // namespace orvane

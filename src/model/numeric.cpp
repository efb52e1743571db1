#include "model/numeric.h"

#include <cmath>
#include <cstring>

namespace orvane {

namespace {

// The x87 extended format: a 64-bit significand with an explicit integer bit, then a 15-bit
// biased exponent (bias 16383) and the sign in the top bit.
struct TExtendedBits {
  std::uint64_t significand;
  std::uint16_t signExponent;
};

TExtendedBits BitsOf(long double x) {
  TExtendedBits bits{};
  std::memcpy(&bits.significand, &x, 8);
  std::memcpy(&bits.signExponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
  return bits;
}

long double FromBits(TExtendedBits bits) {
  long double x = 0.0L;
  std::memcpy(&x, &bits.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &bits.signExponent, 2);
  return x;
}

constexpr int kExtendedBias = 16383;
constexpr int kReal48Bias = 129;

// The rounded 40-bit significand (integer bit included) and the 48-bit biased exponent of x;
// biasedExponent <= 0 means the store holds 0. Throws on NaN, infinity and overflow.
struct TReal48Parts {
  bool negative = false;
  std::uint64_t significand = 0;  // 40 bits, top bit set, or 0
  int biasedExponent = 0;
};

TReal48Parts Split48(long double x) {
  const TExtendedBits bits = BitsOf(x);
  TReal48Parts parts;
  parts.negative = (bits.signExponent & 0x8000) != 0;
  const int exponent = bits.signExponent & 0x7FFF;
  if (exponent == 0x7FFF) throw TFloatError("Invalid floating point operation");
  // Zero and extended denormals lie far below 2^-128: the store holds 0.
  if (exponent == 0 || (bits.significand >> 63) == 0) return parts;

  std::uint64_t kept = bits.significand >> 24;
  int biased = exponent - kExtendedBias + kReal48Bias;
  if ((bits.significand >> 23) & 1U) {
    ++kept;
    if (kept >> 40) {
      kept = std::uint64_t{1} << 39;
      ++biased;
    }
  }
  if (biased <= 0) return parts;
  if (biased > 255) throw TFloatError("Floating point overflow");
  parts.significand = kept;
  parts.biasedExponent = biased;
  return parts;
}

}  // namespace

std::int32_t TruncDirect(long double x) {
  if (!(x > -2147483649.0L && x < 2147483648.0L)) throw TFloatError("Invalid floating point operation");
  return static_cast<std::int32_t>(x);
}

// The conversion instruction that g++ emits for long double to int reloads the x87 control word
// twice per call, which dominates the renderers. For |x| < 2^31 the integer part is simply the
// significand shifted right by (63 - unbiased exponent), with the sign applied: exactly what the
// conversion computes. Everything else (|x| >= 2^31, infinities, NaN) takes the direct path.
std::int32_t Trunc(long double x) {
  const TExtendedBits bits = BitsOf(x);
  const int exponent = (bits.signExponent & 0x7FFF) - kExtendedBias;
  if (exponent < 0) return 0;  // |x| < 1, zero and denormals included
  if (exponent >= 31) return TruncDirect(x);
  const auto magnitude = static_cast<std::int32_t>(bits.significand >> (63 - exponent));
  return (bits.signExponent & 0x8000) ? -magnitude : magnitude;
}

std::int32_t Round(long double x) {
  const long double r = std::nearbyintl(x);
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) throw TFloatError("Invalid floating point operation");
  return static_cast<std::int32_t>(r);
}

long double Store48(long double x) {
  const TReal48Parts parts = Split48(x);
  if (parts.biasedExponent <= 0) return 0.0L;
  TExtendedBits bits{};
  bits.significand = parts.significand << 24;
  bits.signExponent = static_cast<std::uint16_t>((parts.negative ? 0x8000 : 0) |
                                                 (parts.biasedExponent - kReal48Bias + kExtendedBias));
  return FromBits(bits);
}

std::array<std::uint8_t, 6> Real48Bytes(long double x) {
  const TReal48Parts parts = Split48(x);
  std::array<std::uint8_t, 6> bytes{};
  if (parts.biasedExponent <= 0) return bytes;
  bytes[0] = static_cast<std::uint8_t>(parts.biasedExponent);
  const std::uint64_t fraction = parts.significand & ((std::uint64_t{1} << 39) - 1);
  for (int i = 0; i < 5; ++i) bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  if (parts.negative) bytes[5] |= 0x80;
  return bytes;
}

long double Real48Value(const std::array<std::uint8_t, 6>& bytes) {
  if (bytes[0] == 0) return 0.0L;
  std::uint64_t fraction = 0;
  for (int i = 4; i >= 0; --i) fraction = (fraction << 8) | bytes[1 + i];
  fraction &= (std::uint64_t{1} << 39) - 1;
  const long double magnitude =
      std::ldexp(static_cast<long double>(fraction | (std::uint64_t{1} << 39)), bytes[0] - kReal48Bias - 39);
  return (bytes[5] & 0x80) ? -magnitude : magnitude;
}

}  // namespace orvane

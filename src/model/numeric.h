// The numeric rules that make every map and picture come out value for value:
// real arithmetic in the x87 80-bit extended format (long double on x86-64 with g++),
// TRUNC and ROUND into signed 32-bit integers, and the 48-bit real that every real
// variable outliving one expression is stored in.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace orvane {

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "long double must be the x87 80-bit extended format");

// A floating-point error (invalid operation, division by zero, overflow, a TRUNC or ROUND
// out of the 32-bit range, an overflowing 48-bit store). It aborts the operation in progress.
class TFloatError : public std::runtime_error {
 public:
  explicit TFloatError(const std::string& what) : std::runtime_error(what) {}
};

// Named after the conversion it reproduces, TRUNC.
// Rounds toward zero into a signed 32-bit integer; throws TFloatError outside that range.
// Fast form of TruncDirect; proof: test_numeric Rounding.FastTruncEqualsTheDirectConversionOverTheWholeRange.
inline std::int32_t Trunc(long double x);

// The same by the compiler's own conversion; Trunc is a faster form of it.
std::int32_t TruncDirect(long double x);

// Named after the conversion it reproduces, ROUND.
// Rounds to the nearest signed 32-bit integer, ties to even; throws TFloatError outside that range.
std::int32_t Round(long double x);

// Named after the store it reproduces: a 48-bit real.
// The value that a 48-bit real store of x holds: the top 40 bits of the significand, the 41st
// rounded half away from zero; magnitudes below 2^-128 become 0; overflow throws TFloatError.
inline long double Store48(long double x);

// The six bytes of the 48-bit real holding x (byte 0 the biased exponent, bias 129; bytes 1..5
// the 39-bit fraction, least significant first; bit 7 of byte 5 the sign).
std::array<std::uint8_t, 6> Real48Bytes(long double x);

// The exact value of six stored bytes.
long double Real48Value(const std::array<std::uint8_t, 6>& bytes);

// Named after the 48-bit real type whose variables it reproduces.
// A real variable in 48-bit storage: every assignment goes through Store48, and reading it
// gives the stored value exactly.
class TReal48 {
 public:
  constexpr TReal48() = default;
  TReal48(long double x) : value_(Store48(x)) {}   // NOLINT(google-explicit-constructor)
  operator long double() const { return value_; }  // NOLINT(google-explicit-constructor)

 private:
  long double value_ = 0.0L;
};

// Division by a fixed divisor 1..65535 of numerators 0..2^24-1, by one multiplication.
// Fast form of integer division; proof: test_numeric SmallDivider.EqualsIntegerDivisionForEveryDivisor.
// With m = ceil(2^40 / d) and e = m x d - 2^40 (0 <= e < d), write n = q x d + r with 0 <= r < d:
// n x m / 2^40 = q + (r + n x e / 2^40) / d, and n x e < 2^24 x 2^16 = 2^40, so the bracket stays
// below d and the floor is q. n x m stays below 2^64 for every d.
class TSmallDivider {
 public:
  explicit TSmallDivider(std::uint32_t divisor)
      : multiplier_(((std::uint64_t{1} << 40) + divisor - 1) / divisor) {}
  std::uint32_t Divide(std::uint32_t numerator) const {
    return static_cast<std::uint32_t>((numerator * multiplier_) >> 40);
  }

 private:
  std::uint64_t multiplier_;
};

namespace numeric_detail {

// The x87 extended format: a 64-bit significand with an explicit integer bit, then a 15-bit
// biased exponent (bias 16383) and the sign in the top bit.
struct TExtendedBits {
  std::uint64_t significand;
  std::uint16_t signExponent;
};

inline constexpr int kExtendedBias = 16383;
inline constexpr int kReal48Bias = 129;

inline TExtendedBits BitsOf(long double x) {
  TExtendedBits bits{};
  std::memcpy(&bits.significand, &x, 8);
  std::memcpy(&bits.signExponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
  return bits;
}

inline long double FromBits(TExtendedBits bits) {
  long double x = 0.0L;
  std::memcpy(&x, &bits.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &bits.signExponent, 2);
  return x;
}

[[noreturn]] void ThrowInvalidOperation();
[[noreturn]] void ThrowOverflow();

}  // namespace numeric_detail

// These two run millions of times per picture, so they live here to be inlined.

// The conversion instruction that g++ emits for long double to int reloads the x87 control word
// twice per call. For |x| < 2^31 the integer part is simply the significand shifted right by
// (63 - unbiased exponent), with the sign applied: exactly what the conversion computes.
// Everything else (|x| >= 2^31, infinities, NaN) takes the direct path, which checks the range.
inline std::int32_t Trunc(long double x) {
  using namespace numeric_detail;
  const TExtendedBits bits = BitsOf(x);
  const int exponent = (bits.signExponent & 0x7FFF) - kExtendedBias;
  if (exponent < 0) return 0;  // |x| < 1, zero and denormals included
  if (exponent >= 31) return TruncDirect(x);
  const auto magnitude = static_cast<std::int32_t>(bits.significand >> (63 - exponent));
  return (bits.signExponent & 0x8000) ? -magnitude : magnitude;
}

inline long double Store48(long double x) {
  using namespace numeric_detail;
  TExtendedBits bits = BitsOf(x);
  int exponent = bits.signExponent & 0x7FFF;
  if (exponent == 0x7FFF) ThrowInvalidOperation();
  // Zero and extended denormals lie far below 2^-128: the store holds 0.
  if (exponent == 0 || (bits.significand >> 63) == 0) return 0.0L;
  // Keep the top 40 bits after adding half a unit of the 40th: the 41st bit rounds the magnitude
  // up, so a tie goes away from zero. A carry out of the significand raises the exponent.
  std::uint64_t kept =
      (bits.significand + (std::uint64_t{1} << 23)) & ~((std::uint64_t{1} << 24) - 1);
  if (kept == 0) {
    kept = std::uint64_t{1} << 63;
    ++exponent;
  }
  const int biased = exponent - kExtendedBias + kReal48Bias;
  if (biased <= 0) return 0.0L;
  if (biased > 255) ThrowOverflow();
  bits.significand = kept;
  bits.signExponent = static_cast<std::uint16_t>((bits.signExponent & 0x8000) | exponent);
  return FromBits(bits);
}

}  // namespace orvane

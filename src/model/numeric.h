// The numeric rules that make every map and picture come out value for value:
// real arithmetic in the x87 80-bit extended format (long double on x86-64 with g++),
// TRUNC and ROUND into signed 32-bit integers, and the 48-bit real that every real
// variable outliving one expression is stored in.
#pragma once

#include <array>
#include <cstdint>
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

// Rounds toward zero into a signed 32-bit integer; throws TFloatError outside that range.
std::int32_t Trunc(long double x);

// The same by the compiler's own conversion; Trunc is a faster form of it.
std::int32_t TruncDirect(long double x);

// Rounds to the nearest signed 32-bit integer, ties to even; throws TFloatError outside that range.
std::int32_t Round(long double x);

// The value that a 48-bit real store of x holds: the top 40 bits of the significand, the 41st
// rounded half away from zero; magnitudes below 2^-128 become 0; overflow throws TFloatError.
long double Store48(long double x);

// The six bytes of the 48-bit real holding x (byte 0 the biased exponent, bias 129; bytes 1..5
// the 39-bit fraction, least significant first; bit 7 of byte 5 the sign).
std::array<std::uint8_t, 6> Real48Bytes(long double x);

// The exact value of six stored bytes.
long double Real48Value(const std::array<std::uint8_t, 6>& bytes);

// A real variable in 48-bit storage: every assignment goes through Store48, and reading it
// gives the stored value exactly.
class TReal48 {
 public:
  constexpr TReal48() = default;
  TReal48(long double x) : value_(Store48(x)) {}  // NOLINT(google-explicit-constructor)
  operator long double() const { return value_; }  // NOLINT(google-explicit-constructor)

 private:
  long double value_ = 0.0L;
};

}  // namespace orvane

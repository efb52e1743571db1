// The bare generator chain as a whole process, to time beside `orvane2-cli --seed 1 -q`:
//   hyperfine -N 'build/release/bench/random_chain' 'build/release/src/cli/orvane2-cli --seed 1 -q'
// Prints the final state, which is New Map's final state for those settings.
#include <cstdio>
#include <cstdlib>

#include "random_chain.h"

int main(int argc, char** argv) {
  const std::uint64_t steps =
      argc > 1 ? std::strtoull(argv[1], nullptr, 10) : orvane::bench::DefaultSeed1Draws;
  std::printf("%u\n", orvane::bench::StepChain(1, steps));
  return 0;
}

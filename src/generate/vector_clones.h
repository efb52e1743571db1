// Marks a kernel written as plain loops that the compiler turns into vector code: it is built
// twice, for the baseline processor and with AVX2, and the wider form is chosen when the program
// starts on a processor that has it. Only for integer code, whose results do not depend on the form,
// and for single-precision code whose lanes take the scalar steps in the same order (the AVX2 form
// has no fused multiply-add, and -ffp-contract=off forbids it anyway).
#pragma once

// The thread sanitizer's build keeps the baseline form only: the selector that picks a form runs while
// the program is loaded, before the sanitizer's runtime can follow it, and crashes there. The tests
// prove both forms equal, so nothing is lost.
#if defined(__SANITIZE_THREAD__)
#define ORVANE_VECTOR_CLONES
#else
#define ORVANE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

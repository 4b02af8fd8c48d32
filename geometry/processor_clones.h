// MERIDOT_PROCESSOR_CLONES: a function of the split pass's inner loops compiled twice, for
// processors of the x86-64-v3 level (AVX2, BMI1 and 2, three-operand vector forms) and for any
// x86-64, the one taken chosen once as the program starts, by what the processor can do. The
// program runs on every x86-64 as before; on a newer one, those loops take fewer
// instructions (0.2 to 6% fewer for each benchmark family's whole run, the star's whole run
// 4% less time; the hatching's and the bundle's within 0.6%).
//
// Both compile the same operations with the same rounding: every floating-point operation of
// the model is one of IEEE single or double precision, and -ffp-contract=off keeps a multiply
// and an add apart in both, though the newer level has fused forms.
//
// GCC 12 or later on x86-64 Linux. Left out with other compilers (clang makes every caller in
// other files declare the clones too) and platforms, and when built with
// -DMERIDOT_PROCESSOR_CLONES=OFF (CI's sanitizer build, so that its suite runs the code
// compiled for any x86-64 on a machine that would choose the other).
#ifndef MERIDOT_GEOMETRY_PROCESSOR_CLONES_H_
#define MERIDOT_GEOMETRY_PROCESSOR_CLONES_H_

#if defined(__x86_64__) && defined(__ELF__) && defined(__linux__) &&                     \
    !defined(MERIDOT_NO_PROCESSOR_CLONES) && !defined(__clang__) && defined(__GNUC__) && \
    __GNUC__ >= 12
#define MERIDOT_PROCESSOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define MERIDOT_PROCESSOR_CLONES
#endif

#endif  // MERIDOT_GEOMETRY_PROCESSOR_CLONES_H_

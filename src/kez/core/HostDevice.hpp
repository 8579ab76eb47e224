#pragma once

// Functions that the CPU code, the tests and the GPU kernels share are marked with this macro, so
// that one definition serves both sides: under nvcc it makes them callable from device code, and
// elsewhere it expands to nothing.
#if defined(__CUDACC__)
#define KEZ_HOST_DEVICE __host__ __device__
#else
#define KEZ_HOST_DEVICE
#endif

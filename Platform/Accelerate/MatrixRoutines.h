#pragma once

namespace platform {

// The matrix library's products (OpenBLAS, row-major, no transposes, alpha 1 and beta 0), with dimensions
// already checked against what it can index. They live in a module of their own, opened on the first
// product, from any thread: the library starts a pool of threads as soon as it is mapped, which would
// otherwise take a core's worth of time at every start of a program that links it.
struct MatrixRoutines {
    // result (m × n) = left (m × k) · right (k × n)
    void (*multiplyFloat)(int m, int n, int k, const float* left, const float* right, float* result);
    void (*multiplyDouble)(int m, int n, int k, const double* left, const double* right, double* result);
    // result (m) = matrix (m × n) · vector (n)
    void (*multiplyVectorFloat)(int m, int n, const float* matrix, const float* vector, float* result);
    void (*multiplyVectorDouble)(int m, int n, const double* matrix, const double* vector, double* result);

    // The module's, opened on the first call and kept for the life of the process. Throws platform::Error
    // naming the module when it cannot be opened.
    static const MatrixRoutines& shared();
};

// The module's file, found along the program's library path, and the C function it exports that returns
// its MatrixRoutines.
inline constexpr const char* matrixRoutinesModule = "libtamsel_matrix_routines.so";
inline constexpr const char* matrixRoutinesEntryPoint = "tamsel_matrix_routines";

} // namespace platform

// The matrix module's entry point: MatrixRoutines over OpenBLAS.
#include <cblas.h>

#include "Platform/Accelerate/MatrixRoutines.h"

namespace {

void multiplyFloat(int m, int n, int k, const float* left, const float* right, float* result) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0f, left, k, right, n, 0.0f, result, n);
}

void multiplyDouble(int m, int n, int k, const double* left, const double* right, double* result) {
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0, left, k, right, n, 0.0, result, n);
}

void multiplyVectorFloat(int m, int n, const float* matrix, const float* vector, float* result) {
    cblas_sgemv(CblasRowMajor, CblasNoTrans, m, n, 1.0f, matrix, n, vector, 1, 0.0f, result, 1);
}

void multiplyVectorDouble(int m, int n, const double* matrix, const double* vector, double* result) {
    cblas_dgemv(CblasRowMajor, CblasNoTrans, m, n, 1.0, matrix, n, vector, 1, 0.0, result, 1);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const platform::MatrixRoutines* tamsel_matrix_routines() {
    static const platform::MatrixRoutines* const routines = [] {
        // The products this system computes are small and per frame or per chunk (a mel filter bank
        // against one spectrum, a projection of one chunk). The library would split each over all cores,
        // which costs far more than it saves and, on a busy machine, makes a product tens of times slower;
        // every caller already runs on threads of its own.
        openblas_set_num_threads(1);
        static const platform::MatrixRoutines table{&multiplyFloat, &multiplyDouble, &multiplyVectorFloat,
                                                    &multiplyVectorDouble};
        return &table;
    }();
    return routines;
}

#pragma once

#include <cstdint>

// Centroid-linkage (UPGMC) agglomerative clustering of `n` points of `d` doubles, row-major at `points`,
// into n − 1 linkage rows of 4 doubles at `linkage`, laid out as SciPy's: the smaller and the larger merged
// cluster id (points are 0 to n − 1, the cluster of row j is n + j), the Euclidean distance between their
// centroids, and the new cluster's point count. Rows are in merge order; with centroids a later merge may
// be closer than an earlier one. Works from the vectors, never an n × n matrix.
//
// Returns 0 on success (nothing written for n of 0 or 1), 1 for a null pointer or d = 0, 2 when n or d is
// not below 2^31, 3 when `capacity` holds fewer than 4(n − 1) doubles, 4 when memory runs out, 5 when a
// distance comes out NaN or a standard exception occurs, 255 for any other failure. Nothing is thrown.
// Both programs export it under this name.
extern "C" __attribute__((visibility("default"))) std::uint32_t
fastcluster_compute_centroid_linkage(const double* points, std::uint64_t n, std::uint64_t d, double* linkage,
                                     std::uint64_t capacity) noexcept;

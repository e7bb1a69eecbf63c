#include "Sonqua/Diarizer/Offline/CentroidLinkage.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint64_t largestSize = std::uint64_t{1} << 31;
constexpr double noNeighbour = std::numeric_limits<double>::infinity();

struct NaNDistance : std::runtime_error {
    NaNDistance() : std::runtime_error("a distance came out NaN") {}
};

// The clusters as the merges go: every slot starts as one point, and a merge keeps its new cluster in the
// later of the two slots. Centroids of merged clusters live in storage of their own; points are read in
// place.
class CentroidDissimilarity {
public:
    CentroidDissimilarity(const double* points, std::size_t n, std::size_t d)
        : points_(points), n_(n), d_(d) {
        std::size_t cells = 0;
        if (__builtin_mul_overflow(n - 1, d, &cells) || cells > std::vector<double>().max_size()) {
            throw std::bad_alloc();
        }
        created_.resize(cells);
        centroid_.resize(n);
        size_.assign(n, 1);
        id_.resize(n);
        for (std::size_t slot = 0; slot < n; ++slot) {
            centroid_[slot] = points + slot * d;
            id_[slot] = slot;
        }
    }

    // The squared Euclidean distance between the centroids in two slots.
    double squaredDistance(std::size_t a, std::size_t b) const {
        const double* x = centroid_[a];
        const double* y = centroid_[b];
        // Four running sums keep the additions independent of one another.
        double sums[4] = {0, 0, 0, 0};
        std::size_t k = 0;
        for (; k + 4 <= d_; k += 4) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                const double difference = x[k + lane] - y[k + lane];
                sums[lane] += difference * difference;
            }
        }
        for (; k < d_; ++k) {
            const double difference = x[k] - y[k];
            sums[0] += difference * difference;
        }
        const double distance = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        if (std::isnan(distance)) {
            throw NaNDistance();
        }
        return distance;
    }

    // Merges slot `a` into slot `b` as the cluster made by merge `step`.
    void merge(std::size_t a, std::size_t b, std::size_t step) {
        double* centroid = created_.data() + step * d_;
        const double sizeA = static_cast<double>(size_[a]);
        const double sizeB = static_cast<double>(size_[b]);
        const double total = sizeA + sizeB;
        for (std::size_t k = 0; k < d_; ++k) {
            centroid[k] = (sizeA * centroid_[a][k] + sizeB * centroid_[b][k]) / total;
        }
        centroid_[b] = centroid;
        size_[b] += size_[a];
        id_[b] = n_ + step;
    }

    std::size_t id(std::size_t slot) const { return id_[slot]; }
    std::size_t size(std::size_t slot) const { return size_[slot]; }

private:
    const double* points_;
    std::size_t n_;
    std::size_t d_;
    std::vector<double> created_;
    std::vector<const double*> centroid_;
    std::vector<std::size_t> size_;
    std::vector<std::size_t> id_;
};

// Each active slot keeps its nearest active slot after it. A neighbour that a merge replaced leaves a
// distance that is still a lower bound, so the row is searched again only when it comes up as the closest.
void centroidLinkage(const double* points, std::size_t n, std::size_t d, double* linkage) {
    CentroidDissimilarity clusters(points, n, d);
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> next(n);
    std::vector<std::size_t> previous(n);
    for (std::size_t slot = 0; slot < n; ++slot) {
        next[slot] = slot + 1 < n ? slot + 1 : none;
        previous[slot] = slot > 0 ? slot - 1 : none;
    }
    std::size_t first = 0;
    std::vector<char> active(n, 1);
    std::vector<std::size_t> neighbour(n, none);
    std::vector<std::size_t> neighbourId(n, none);
    std::vector<double> nearest(n, noNeighbour);

    const auto searchRow = [&](std::size_t slot) {
        neighbour[slot] = none;
        nearest[slot] = noNeighbour;
        for (std::size_t other = next[slot]; other != none; other = next[other]) {
            const double distance = clusters.squaredDistance(slot, other);
            if (distance < nearest[slot] || neighbour[slot] == none) {
                nearest[slot] = distance;
                neighbour[slot] = other;
            }
        }
        neighbourId[slot] = neighbour[slot] == none ? none : clusters.id(neighbour[slot]);
    };
    for (std::size_t slot = 0; slot + 1 < n; ++slot) {
        searchRow(slot);
    }

    for (std::size_t step = 0; step + 1 < n; ++step) {
        std::size_t a = none;
        while (true) {
            a = none;
            for (std::size_t slot = first; slot != none; slot = next[slot]) {
                if (neighbour[slot] != none && (a == none || nearest[slot] < nearest[a])) {
                    a = slot;
                }
            }
            if (active[neighbour[a]] && neighbourId[a] == clusters.id(neighbour[a])) {
                break;
            }
            searchRow(a);
        }
        const std::size_t b = neighbour[a];
        const std::size_t idA = clusters.id(a);
        const std::size_t idB = clusters.id(b);
        double* row = linkage + 4 * step;
        row[0] = static_cast<double>(idA < idB ? idA : idB);
        row[1] = static_cast<double>(idA < idB ? idB : idA);
        row[2] = std::sqrt(nearest[a]);
        row[3] = static_cast<double>(clusters.size(a) + clusters.size(b));

        clusters.merge(a, b, step);
        // Slot a leaves the list; its neighbour was after it, so it was never the last.
        if (previous[a] == none) {
            first = next[a];
        } else {
            next[previous[a]] = next[a];
        }
        previous[next[a]] = previous[a];
        active[a] = 0;
        neighbour[a] = none;

        // Slots before the new cluster may now be closest to it; a slot whose neighbour was one of the
        // merged two keeps its old distance as a lower bound until it is searched again.
        for (std::size_t slot = first; slot != b; slot = next[slot]) {
            const double distance = clusters.squaredDistance(slot, b);
            if (distance < nearest[slot]) {
                nearest[slot] = distance;
                neighbour[slot] = b;
                neighbourId[slot] = clusters.id(b);
            }
        }
        searchRow(b);
    }
}

} // namespace

extern "C" std::uint32_t fastcluster_compute_centroid_linkage(const double* points, std::uint64_t n,
                                                              std::uint64_t d, double* linkage,
                                                              std::uint64_t capacity) noexcept {
    if (points == nullptr || linkage == nullptr) {
        return 1;
    }
    if (n == 0) {
        return 0;
    }
    if (d == 0) {
        return 1;
    }
    if (n >= largestSize || d >= largestSize) {
        return 2;
    }
    // Below 2^33: no overflow.
    if (capacity < 4 * (n - 1)) {
        return 3;
    }
    if (n == 1) {
        return 0;
    }
    try {
        centroidLinkage(points, static_cast<std::size_t>(n), static_cast<std::size_t>(d), linkage);
        return 0;
    } catch (const std::bad_alloc&) {
        return 4;
    } catch (const std::exception&) {
        return 5;
    } catch (...) {
        return 255;
    }
}

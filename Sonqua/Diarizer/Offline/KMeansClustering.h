#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sonqua {

// Deterministic, seeded k-means over unit-length embeddings.
class KMeansClustering {
public:
    KMeansClustering() = delete;

    struct Result {
        std::vector<int> clusters;
        std::vector<std::vector<double>> centroids;
    };

    // Starts from the embeddings at the first k places of a seeded shuffle and runs until the labels settle
    // or `maxIterations` (not negative) have run; 0 iterations give all-zero labels and the starting
    // centroids. With `numClusters` at or above the embedding count each embedding is its own cluster and
    // the centroids are the embeddings as given. All embeddings must be as long as the first.
    static Result clusterWithCentroids(const std::vector<std::vector<double>>& embeddings, int numClusters,
                                       int maxIterations, std::optional<std::uint64_t> seed);
    // Each embedding at unit length when its norm exceeds 1e-10; others as they are.
    static std::vector<std::vector<double>>
    normalizeEmbeddings(const std::vector<std::vector<double>>& embeddings);

private:
    friend class KMeansClusteringProbe;

    // The 64-bit linear congruential generator with Knuth's MMIX constants, and unbiased draws from it.
    class SeededRNG {
    public:
        explicit SeededRNG(std::optional<std::uint64_t> seed) : state_(seed.value_or(0)) {}
        std::uint64_t next();
        // A number below `bound` (above 0) by multiply-shift with rejection.
        std::uint64_t below(std::uint64_t bound);
        void shuffle(std::vector<std::size_t>& indices);

    private:
        std::uint64_t state_;
    };
};

} // namespace sonqua

#pragma once

#include <vector>

#include "Sonqua/Diarizer/Offline/VBxOutput.h"

namespace sonqua {

// One centroid per speaker in the raw embedding space, and the assignment of embeddings to them.
struct OfflineCentroids {
    OfflineCentroids() = delete;

    using Rows = std::vector<std::vector<double>>;

    // The re-clustered centroids when the speaker count was enforced; else the responsibility-weighted
    // means of the clusters VBx kept (weight above 1e-7); else the means of the initial clusters.
    static Rows compute(const Rows& trainingEmbeddings, const VBxOutput& vbxOutput,
                        const std::vector<int>& initialClusters);
    // The mean of each label's embeddings, labels in ascending order; none when the lists differ in length.
    static Rows fromClusters(const Rows& embeddings, const std::vector<int>& clusters);
    // One centroid, the mean of all rows; none for no rows.
    static Rows fallback(const Rows& embeddings);
    // Per embedding, per centroid, the cosine (0 for vectors of different or zero length).
    static Rows scores(const Rows& embeddings, const Rows& centroids);
    // Per embedding, the first centroid with the highest score; 0 without centroids.
    static std::vector<int> assign(const Rows& embeddings, const Rows& centroids);
};

} // namespace sonqua

/*
 * Builds speaker centroids from the VBx result and matches embeddings to them by cosine
 * similarity. compute prefers centroids that VBx adjusted, then means weighted by gamma, and
 * finally the plain means of the initial clusters. scores brings both sides to unit length, so
 * centroids need no normalization beforehand, and assign takes the best column of each score row.
 * Labels from assign are positions in the centroid list, not the original speaker or cluster
 * numbers.
 */
#include "Sonqua/Diarizer/Offline/OfflineCentroids.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sonqua {

namespace {

// Scales a copy: (3, 4) becomes (0.6, 0.8). A zero vector comes back unchanged, which avoids a
// division by zero.
std::vector<double> unitLength(std::vector<double> vector) {
    double squared = 0;
    for (const double v : vector) {
        squared += v * v;
    }
    if (squared > 0) {
        const double scale = 1 / std::sqrt(squared);
        for (double& v : vector) {
            v *= scale;
        }
    }
    return vector;
}

} // namespace

OfflineCentroids::Rows OfflineCentroids::compute(const Rows& trainingEmbeddings, const VBxOutput& vbxOutput,
                                                 const std::vector<int>& initialClusters) {
    if (trainingEmbeddings.empty()) {
        return {};
    }
    if (vbxOutput.wasAdjusted && !vbxOutput.centroids.empty()) {
        return vbxOutput.centroids;
    }
    const std::size_t dimension = trainingEmbeddings.front().size();
    if (!vbxOutput.gamma.empty() && !vbxOutput.pi.empty()) {
        Rows centroids;
        // Embedding j pairs with gamma row j, so only the rows both sides have can contribute.
        const std::size_t rows = std::min(trainingEmbeddings.size(), vbxOutput.gamma.size());
        for (std::size_t s = 0; s < vbxOutput.pi.size(); ++s) {
            // Written as a negation so that a NaN weight is skipped too. Skipped speakers leave no
            // gap: if speaker 1 of 0, 1, 2 is inactive, speaker 2 becomes centroid 1.
            if (!(vbxOutput.pi[s] > VBxOutput::activeClusterEpsilon)) {
                continue;
            }
            std::vector<double> sum(dimension, 0.0);
            double weights = 0;
            for (std::size_t j = 0; j < rows; ++j) {
                // A gamma row too short for speaker s counts as no responsibility.
                const double w = s < vbxOutput.gamma[j].size() ? vbxOutput.gamma[j][s] : 0.0;
                if (!(w > 0)) {
                    continue;
                }
                const auto& x = trainingEmbeddings[j];
                for (std::size_t i = 0; i < std::min(dimension, x.size()); ++i) {
                    sum[i] += w * x[i];
                }
                weights += w;
            }
            // An active speaker without any positive responsibility keeps an all-zero centroid,
            // which scores 0 against every embedding.
            if (weights > 0) {
                for (double& v : sum) {
                    v /= weights;
                }
            }
            centroids.push_back(std::move(sum));
        }
        // With no speaker above the threshold, control falls through to the initial clusters.
        if (!centroids.empty()) {
            return centroids;
        }
    }
    return fromClusters(trainingEmbeddings, initialClusters);
}

OfflineCentroids::Rows OfflineCentroids::fromClusters(const Rows& embeddings,
                                                      const std::vector<int>& clusters) {
    if (embeddings.empty() || embeddings.size() != clusters.size()) {
        return {};
    }
    const std::size_t dimension = embeddings.front().size();
    // The ordered map puts centroids in ascending label order, whatever the labels are: 4, 1, 4
    // gives centroid 0 for label 1 and centroid 1 for label 4.
    std::map<int, std::pair<std::vector<double>, std::size_t>> sums;
    for (std::size_t j = 0; j < embeddings.size(); ++j) {
        // The zero sum is inserted only when a label is first seen; later rows get the existing
        // entry. Each entry thus counts at least one row, and the division below never meets zero.
        auto& [sum, count] =
            sums.try_emplace(clusters[j], std::vector<double>(dimension, 0.0), 0).first->second;
        for (std::size_t i = 0; i < std::min(dimension, embeddings[j].size()); ++i) {
            sum[i] += embeddings[j][i];
        }
        ++count;
    }
    Rows centroids;
    for (auto& [label, entry] : sums) {
        for (double& v : entry.first) {
            v /= static_cast<double>(entry.second);
        }
        centroids.push_back(std::move(entry.first));
    }
    return centroids;
}

// One centroid, the mean of all rows. Values beyond the first row's length are ignored, and a
// shorter row adds nothing to the places it lacks but still counts in the divisor.
OfflineCentroids::Rows OfflineCentroids::fallback(const Rows& embeddings) {
    if (embeddings.empty()) {
        return {};
    }
    std::vector<double> mean(embeddings.front().size(), 0.0);
    for (const auto& row : embeddings) {
        for (std::size_t i = 0; i < std::min(mean.size(), row.size()); ++i) {
            mean[i] += row[i];
        }
    }
    const double scale = 1.0 / static_cast<double>(embeddings.size());
    for (double& v : mean) {
        v *= scale;
    }
    return {mean};
}

// One row per embedding and one column per centroid. The dot product of unit vectors is their
// cosine, so (1, 0) against (3, 4) scores 0.6.
OfflineCentroids::Rows OfflineCentroids::scores(const Rows& embeddings, const Rows& centroids) {
    Rows unitCentroids;
    unitCentroids.reserve(centroids.size());
    for (const auto& centroid : centroids) {
        unitCentroids.push_back(unitLength(centroid));
    }
    Rows result;
    result.reserve(embeddings.size());
    for (const auto& embedding : embeddings) {
        const std::vector<double> unit = unitLength(embedding);
        std::vector<double> row(centroids.size(), 0.0);
        for (std::size_t c = 0; c < unitCentroids.size(); ++c) {
            const auto& centroid = unitCentroids[c];
            // The column stays at 0 instead of being dropped, so column numbers keep matching
            // centroid positions.
            if (centroid.size() != unit.size() || unit.empty()) {
                continue;
            }
            double dot = 0;
            for (std::size_t i = 0; i < unit.size(); ++i) {
                dot += unit[i] * centroid[i];
            }
            row[c] = dot;
        }
        result.push_back(std::move(row));
    }
    return result;
}

std::vector<int> OfflineCentroids::assign(const Rows& embeddings, const Rows& centroids) {
    if (embeddings.empty()) {
        return {};
    }
    if (centroids.empty()) {
        // Without centroids all embeddings share cluster 0, so callers still get one label per
        // embedding.
        return std::vector<int>(embeddings.size(), 0);
    }
    std::vector<int> assignments;
    assignments.reserve(embeddings.size());
    for (const auto& row : scores(embeddings, centroids)) {
        // A row whose scores are all NaN keeps this 0.
        int best = 0;
        double bestScore = -INFINITY;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Strictly greater: ties go to the lower index, and NaN scores never win.
            if (row[c] > bestScore) {
                bestScore = row[c];
                best = static_cast<int>(c);
            }
        }
        assignments.push_back(best);
    }
    return assignments;
}

} // namespace sonqua

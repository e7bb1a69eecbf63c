/*
 * Groups embeddings by centroid linkage and returns one cluster number per row. The rows are
 * scaled to unit length, fastcluster builds the merge tree, the tree is cut at the clamped
 * distance threshold, and the resulting labels are renumbered by first appearance. Trivial inputs
 * return before any of this, and a failed linkage yields one cluster per row instead of an
 * exception. Rows of unequal length do throw.
 */
#include "Sonqua/Diarizer/Offline/AHCClustering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include "Platform/Log/SignpostInterval.h"
#include "Platform/Text/DecimalText.h"
#include "Sonqua/Diarizer/Offline/CentroidLinkage.h"

namespace sonqua {
namespace {

// One buffer of the rows at unit length; a row without length becomes zeros.
std::vector<double> normalizeFeatures(const std::vector<std::vector<double>>& rows, std::size_t dimension) {
    std::vector<double> features(rows.size() * dimension, 0.0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].size() != dimension) {
            throw std::invalid_argument("every embedding must have the first one's length");
        }
        const double squares = std::inner_product(rows[row].begin(), rows[row].end(), rows[row].begin(), 0.0);
        // Scaling by 0 rather than skipping keeps a NaN in the row, for the linkage to refuse.
        const double scale = squares > 0 ? 1 / std::sqrt(squares) : 0;
        std::transform(rows[row].begin(), rows[row].end(),
                       features.begin() + static_cast<std::ptrdiff_t>(row * dimension),
                       [scale](double value) { return value * scale; });
    }
    return features;
}

// A top-down cut: each point's cluster is the subtree of the first node at or below the threshold on the
// way down from the root.
std::vector<int> assignmentsFromDendrogram(const std::vector<double>& linkage, std::size_t count,
                                           double threshold) {
    if (count < 1) {
        return {};
    }
    if (count == 1) {
        return {0};
    }
    // Points are nodes 0 to count − 1 and linkage row r creates node count + r, so the last node
    // is the root. Each row holds four values: two children, the merge height, and one not read
    // here.
    const std::size_t nodes = 2 * count - 1;
    std::vector<std::int64_t> left(nodes, -1);
    std::vector<std::int64_t> right(nodes, -1);
    std::vector<double> height(nodes, 0);
    for (std::size_t row = 0; row + 1 < count; ++row) {
        left[count + row] = static_cast<std::int64_t>(linkage[4 * row]);
        right[count + row] = static_cast<std::int64_t>(linkage[4 * row + 1]);
        height[count + row] = linkage[4 * row + 2];
    }
    std::vector<int> labels(count, -1);
    int next = 0;
    // Three points, 0 and 1 merged at 0.3 into node 3, then 2 and 3 merged at 0.9 into node 4: a
    // threshold of 0.5 rejects node 4, accepts node 3 and yields labels 0, 0, 1. An explicit stack
    // is used because a chain-shaped tree can be as deep as there are points.
    std::vector<std::int64_t> stack{static_cast<std::int64_t>(nodes - 1)};
    std::vector<std::int64_t> below;
    while (!stack.empty()) {
        const std::int64_t id = stack.back();
        stack.pop_back();
        if (id < 0) {
            continue;
        }
        const auto node = static_cast<std::size_t>(id);
        if (node < count) {
            if (labels[node] == -1) {
                labels[node] = next++;
            }
            continue;
        }
        // The whole subtree is taken without looking at the heights inside it. Centroid linkage
        // can place a parent lower than its child, so this may include merges above the threshold.
        if (height[node] <= threshold) {
            below.assign(1, id);
            while (!below.empty()) {
                const std::int64_t member = below.back();
                below.pop_back();
                if (member < 0) {
                    continue;
                }
                if (static_cast<std::size_t>(member) < count) {
                    labels[static_cast<std::size_t>(member)] = next;
                } else {
                    below.push_back(left[static_cast<std::size_t>(member)]);
                    below.push_back(right[static_cast<std::size_t>(member)]);
                }
            }
            ++next;
            continue;
        }
        if (left[node] >= 0) {
            stack.push_back(left[node]);
        }
        // Pushed last and so visited first, which is why the labels do not follow the order of the
        // points.
        if (right[node] >= 0) {
            stack.push_back(right[node]);
        }
    }
    for (int& label : labels) {
        // A point the walk did not reach gets a cluster of its own, so no −1 is returned.
        if (label == -1) {
            label = next++;
        }
    }
    return labels;
}

// Renumbered by first appearance, whatever order the cut visited the subtrees in.
std::vector<int> remapClusterIds(const std::vector<int>& labels) {
    std::unordered_map<int, int> numbers;
    std::vector<int> remapped;
    remapped.reserve(labels.size());
    for (const int label : labels) {
        // The map's size is read before the insertion, so new labels get 0, 1, 2 and so on: 1, 0,
        // 1 becomes 0, 1, 0.
        const auto [found, inserted] = numbers.try_emplace(label, static_cast<int>(numbers.size()));
        remapped.push_back(found->second);
    }
    return remapped;
}

} // namespace

AHCClustering::AHCClustering() : logger_("OfflineAHC") {}

std::vector<int> AHCClustering::cluster(const std::vector<std::vector<double>>& embeddingFeatures,
                                        double threshold) const {
    const std::size_t count = embeddingFeatures.size();
    if (count == 0) {
        return {};
    }
    const std::size_t dimension = embeddingFeatures.front().size();
    if (dimension == 0) {
        // Rows without values cannot be told apart, so they all share cluster 0.
        return std::vector<int>(count, 0);
    }
    if (count == 1) {
        return {0};
    }
    const platform::SignpostInterval interval("com.sonqua.diarization",
                                              "Agglomerative Hierarchical Clustering");
    const std::vector<double> features = normalizeFeatures(embeddingFeatures, dimension);
    std::vector<double> linkage(4 * (count - 1), 0.0);
    // Needs at least two points, which the early returns ensure, and room for 4 × (count − 1)
    // values.
    const std::uint32_t status = fastcluster_compute_centroid_linkage(features.data(), count, dimension,
                                                                      linkage.data(), linkage.size());
    if (status != 0) {
        logger_.error("fastcluster failed with status " + std::to_string(status));
        // Falls back to no merging at all: every row keeps its own number, and the failure shows
        // only in the log.
        std::vector<int> separate(count);
        std::iota(separate.begin(), separate.end(), 0);
        return separate;
    }
    return remapClusterIds(assignmentsFromDendrogram(linkage, count, clampDistanceThreshold(threshold)));
}

double AHCClustering::clampDistanceThreshold(double threshold) const {
    // Tested first because NaN fails both range comparisons below and would be returned as it is.
    // With 0, only merges of height 0 still count, such as those of identical rows.
    if (std::isnan(threshold)) {
        logger_.warning("Clustering threshold is NaN; disabling AHC merging");
        return 0;
    }
    if (threshold < 0 || threshold > 2) {
        logger_.warning("Clustering threshold " + platform::decimalText(threshold) +
                        " outside [0, 2]; clamping");
        // Infinities end up here too: −0.5 becomes 0, and 3 or infinity becomes 2.
        return std::clamp(threshold, 0.0, 2.0);
    }
    return threshold;
}

} // namespace sonqua

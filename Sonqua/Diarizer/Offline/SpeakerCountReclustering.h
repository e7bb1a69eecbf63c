#pragma once

#include <optional>
#include <vector>

#include "Sonqua/Diarizer/Offline/SpeakerCountConstraints.h"
#include "Sonqua/Diarizer/Offline/VBxOutput.h"

namespace sonqua {

// Brings a clustering whose speaker count lies outside the caller's bounds back inside them: the training
// embeddings are re-clustered by seeded k-means to the nearer bound, keeping the tightest of ten seeds.
class SpeakerCountReclustering {
public:
    // The output unchanged without constraints or when its count lies within them; otherwise the k-means
    // labels and centroids, marked as adjusted with the count that was found.
    static VBxOutput apply(const VBxOutput& output,
                           const std::vector<std::vector<double>>& trainingEmbeddings,
                           const std::optional<SpeakerCountConstraints>& constraints);
};

} // namespace sonqua

/*
 * Turns speaker embeddings into rho vectors by running them through the model in batches, and
 * compares two such vectors by their cosine. The list form of transform checks all sizes, warms
 * the model up, then feeds slices to transformBatch and joins the rows in input order; the single
 * form goes through the list form. The members are set once in the constructor, and each batch
 * gets an input array of its own.
 */
#include "Sonqua/Diarizer/Offline/PLDATransform.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "Sonqua/Diarizer/Offline/OfflineCancellation.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Diarizer/Offline/OfflineModelOutput.h"
#include "Sonqua/Shared/ML/MultiArrayExtensions.h"
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"

namespace sonqua {

// The model must not be null, since every prediction goes through it. psi is kept as given,
// without a size check, and plays no part in transform or score.
PLDATransform::PLDATransform(std::shared_ptr<platform::Model> pldaRhoModel, std::vector<double> psi)
    : pldaRhoModel_(std::move(pldaRhoModel)), psi_(std::move(psi)),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()), logger_("OfflinePLDA") {}

std::vector<std::vector<double>> PLDATransform::transform(const std::vector<std::vector<float>>& embeddings,
                                                          std::stop_token stop) const {
    if (embeddings.empty()) {
        return {};
    }
    for (const auto& embedding : embeddings) {
        if (embedding.size() != embeddingDimension) {
            throw OfflineDiarizationError::invalidConfiguration(
                fmt::format("Expected {}-dim embeddings, got {}", embeddingDimension, embedding.size()));
        }
    }
    try {
        performWarmup();
    } catch (const std::exception& error) {
        logger_.debug(std::string("PLDA warmup skipped due to error: ") + error.what());
    }
    // Stays outside the try block, so that the catch above cannot log a cancellation away as a
    // failed warm-up.
    throwIfOfflineStopped(stop);
    std::vector<std::vector<double>> rows;
    rows.reserve(embeddings.size());
    const std::span<const std::vector<float>> all(embeddings);
    for (std::size_t start = 0; start < all.size(); start += maxBatchSize) {
        // The check just before the loop already covers the first batch.
        if (start > 0) {
            throwIfOfflineStopped(stop);
        }
        // The last slice takes what is left: 70 embeddings go out as 32, 32 and 6.
        auto batch = transformBatch(all.subspan(start, std::min(maxBatchSize, all.size() - start)));
        std::move(batch.begin(), batch.end(), std::back_inserter(rows));
    }
    return rows;
}

// Checks the size itself for a singular message, then runs a list of one, which includes the
// warm-up on every call. Callers with many embeddings do better with the list form.
std::vector<double> PLDATransform::transform(const std::vector<float>& embedding,
                                             std::stop_token stop) const {
    if (embedding.size() != embeddingDimension) {
        throw OfflineDiarizationError::invalidConfiguration(
            fmt::format("Expected {}-dim embedding, got {}", embeddingDimension, embedding.size()));
    }
    auto rows = transform(std::vector<std::vector<float>>{embedding}, std::move(stop));
    return rows.empty() ? std::vector<double>{} : std::move(rows.front());
}

double PLDATransform::score(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != rhoDimension || b.size() != a.size()) {
        return 0;
    }
    double dot = 0;
    double normA = 0;
    double normB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        normA += a[i] * a[i];
        normB += b[i] * b[i];
    }
    // Taking the roots before multiplying keeps the product in range where normA * normB could
    // overflow. A vector and its double give 2n / (√n * 2√n) = 1, with n the squared norm of the
    // first.
    const double denominator = std::sqrt(normA) * std::sqrt(normB);
    return denominator > 0 ? dot / denominator : 0;
}

// Runs one embedding of zeros and drops the output. Errors leave this method and are caught in
// transform. Only zeros are written to the pooled input, so overlapping calls put the same values
// in it.
void PLDATransform::performWarmup() const {
    const auto input = memoryOptimizer_->getPooledBuffer(
        "offline_plda_warmup_embedding_" + std::to_string(embeddingDimension), {1, embeddingDimension},
        platform::MultiArrayDataType::float32);
    resetData(*input, 0);
    pldaRhoModel_->prediction(
        ZeroCopyDiarizerFeatureProvider({{"embeddings", platform::FeatureValue(input)}}));
}

// Predicts one slice and cuts the flat output into rows. The size limit cannot be hit from
// transform, which slices by the same constant.
std::vector<std::vector<double>>
PLDATransform::transformBatch(std::span<const std::vector<float>> batch) const {
    if (batch.empty()) {
        return {};
    }
    if (batch.size() > maxBatchSize) {
        throw OfflineDiarizationError::invalidBatchSize(
            fmt::format("PldaRho batch size must be <= {}, got {}", maxBatchSize, batch.size()));
    }
    // Created per batch instead of taken from the pool under a fixed key, because overlapping
    // calls carry different embeddings.
    const auto input = memoryOptimizer_->createAlignedArray({batch.size(), embeddingDimension},
                                                            platform::MultiArrayDataType::float32);
    for (std::size_t row = 0; row < batch.size(); ++row) {
        ANEMemoryOptimizer::optimizedCopy(batch[row], *input, row * embeddingDimension, false);
    }
    const auto output = pldaRhoModel_->prediction(
        ZeroCopyDiarizerFeatureProvider({{"embeddings", platform::FeatureValue(input)}}));
    const std::vector<float> values = OfflineModelOutput::leadingFloats(
        output, "PldaRho", "rho", batch.size() * rhoDimension, "PldaRho model did not produce rho output");
    std::vector<std::vector<double>> rows(batch.size());
    for (std::size_t row = 0; row < batch.size(); ++row) {
        // Row 3 covers values 384 to 511; a full batch of 32 needs 4096 values, the count asked of
        // the output above.
        const auto first = values.begin() + static_cast<std::ptrdiff_t>(row * rhoDimension);
        rows[row].assign(first, first + static_cast<std::ptrdiff_t>(rhoDimension));
    }
    return rows;
}

} // namespace sonqua

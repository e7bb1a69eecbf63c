#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"

namespace sonqua {

// Projects 256-value speaker embeddings to 128-value PLDA features ("rho") with the PldaRho model,
// and carries the PLDA psi vector that VBx uses as its between-speaker variances. Copies share the
// model and the memory pool (which guards itself); calls on one transform may overlap.
class PLDATransform {
public:
    static constexpr std::size_t embeddingDimension = 256;
    static constexpr std::size_t rhoDimension = 128;
    static constexpr std::size_t maxBatchSize = 32;

    PLDATransform(std::shared_ptr<platform::Model> pldaRhoModel, std::vector<double> psi);

    const std::vector<double>& phiParameters() const { return psi_; }

    // One rho vector per embedding, in input order, in batches of up to 32 after one warm-up on zeros
    // (whose failure is only logged). An empty list predicts nothing. An embedding not of 256 values is
    // OfflineDiarizationError::invalidConfiguration before any prediction; a missing or short "rho" is
    // processingFailed; model errors pass through. Cancellation is checked before every batch.
    std::vector<std::vector<double>> transform(const std::vector<std::vector<float>>& embeddings,
                                               std::stop_token stop = {}) const;
    std::vector<double> transform(const std::vector<float>& embedding, std::stop_token stop = {}) const;

    // The cosine of two rho vectors; 0 when the first is not 128 values long, the lengths differ or
    // a norm is zero.
    static double score(const std::vector<double>& a, const std::vector<double>& b);

private:
    void performWarmup() const;
    std::vector<std::vector<double>> transformBatch(std::span<const std::vector<float>> batch) const;

    std::shared_ptr<platform::Model> pldaRhoModel_;
    std::vector<double> psi_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    AppLogger logger_;
};

} // namespace sonqua

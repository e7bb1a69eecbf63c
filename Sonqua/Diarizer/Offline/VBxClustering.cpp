/*
 * Refines a first set of cluster labels into soft assignments by iterating a variational Bayes
 * mixture. refine flattens the feature rows into one row-major matrix, builds a one-hot start from
 * the labels, hands both to runVBx and unpacks the result with one hard label per row. runVBx
 * alternates between estimating each speaker from the current responsibilities and recomputing the
 * responsibilities from those speakers, until the ELBO settles or the iteration limit is reached.
 * Speaker-count bounds are applied separately, on a finished output.
 */
#include "Sonqua/Diarizer/Offline/VBxClustering.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "Platform/Accelerate/MatrixProduct.h"
#include "Platform/Accelerate/MatrixVector.h"
#include "Platform/Log/SignpostInterval.h"
#include "Platform/Text/DecimalText.h"
#include "Sonqua/Diarizer/Offline/SpeakerCountReclustering.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {
namespace {

constexpr double logTwoPi = 1.8378770664093453;
// The softmax temperature that turns one-hot warm-start rows into nearly one-hot ones.
constexpr double warmStartSmoothing = 7.0;
// Floor for the variances, which keeps the square root in runVBx defined when one is negative.
constexpr double smallestVariance = 1e-12;
// Floor for a mixture weight before its logarithm: a cluster at 0 gets about -18.4 instead of
// minus infinity.
constexpr double smallestWeight = 1e-8;

// gamma is row-major, one row per embedding and one column per speaker; elbos stays empty when no
// iteration ran.
struct VBxRun {
    std::vector<double> gamma;
    std::vector<double> pi;
    std::vector<double> elbos;
};

// Divides a row by its sum; a sum that is not positive and finite makes the row uniform.
void normalizeRow(double* row, std::size_t count) {
    double sum = 0;
    for (std::size_t s = 0; s < count; ++s) {
        sum += row[s];
    }
    const bool usable = sum > 0 && std::isfinite(sum);
    for (std::size_t s = 0; s < count; ++s) {
        row[s] = usable ? row[s] / sum : 1.0 / static_cast<double>(count);
    }
}

// Rows × columns into columns × rows.
void transpose(const std::vector<double>& matrix, std::size_t rows, std::size_t columns,
               std::vector<double>& into) {
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            into[c * rows + r] = matrix[r * columns + c];
        }
    }
}

void checkRange(std::size_t size, const char* what) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        throw ASRError::processingFailed(std::string(what) + " exceeds supported range");
    }
}

// Variational Bayes over the mixture: x is N × D, gamma N × S (the warm start, replaced by the result).
VBxRun runVBx(const std::vector<double>& x, std::size_t frames, std::size_t dimension,
              const std::vector<double>& phi, std::vector<double> gamma, std::size_t speakers,
              int maxIterations, double epsilon, double fa, double fb, double initSmoothing) {
    checkRange(frames, "VBx frame count");
    checkRange(speakers, "VBx speaker count");
    checkRange(dimension, "VBx feature dimension");
    const std::size_t n = frames;
    const std::size_t s = speakers;
    const std::size_t d = dimension;
    for (std::size_t row = 0; row < n; ++row) {
        double* values = gamma.data() + row * s;
        if (initSmoothing >= 0) {
            // Subtracting the row's largest value makes the top exponent 0, so exp can't overflow.
            // With a smoothing of 7 and two clusters, the row (1, 0) becomes about (0.9991,
            // 0.0009), which leaves every cluster some share to grow from. A negative smoothing
            // leaves only the plain normalisation below.
            const double largest = *std::max_element(values, values + s);
            for (std::size_t c = 0; c < s; ++c) {
                values[c] = std::exp(initSmoothing * values[c] - initSmoothing * largest);
            }
            normalizeRow(values, s);
        }
        normalizeRow(values, s);
    }
    std::vector<double> pi(s, 1.0 / static_cast<double>(s));

    std::vector<double> variance(d);
    std::vector<double> rho(n * d);
    std::vector<double> g(n);
    for (std::size_t k = 0; k < d; ++k) {
        variance[k] = std::max(phi[k], smallestVariance);
    }
    for (std::size_t row = 0; row < n; ++row) {
        double squares = 0;
        for (std::size_t k = 0; k < d; ++k) {
            const double value = x[row * d + k];
            rho[row * d + k] = value * std::sqrt(variance[k]);
            squares += value * value;
        }
        // The log density of the row under a standard normal. It is the same for each speaker, so
        // it cancels out of the responsibilities and matters only to the ELBO.
        g[row] = -0.5 * (squares + static_cast<double>(d) * logTwoPi);
    }
    std::vector<double> elbos;
    // Without iterations the caller gets the smoothed warm start, equal weights and no ELBO.
    if (maxIterations == 0) {
        return {std::move(gamma), std::move(pi), std::move(elbos)};
    }

    const double ratio = fa / fb;
    const std::vector<double> ones(n, 1.0);
    std::vector<double> gammaT(s * n);
    std::vector<double> counts(s);
    std::vector<double> invL(s * d);
    std::vector<double> alpha(s * d);
    std::vector<double> alphaT(d * s);
    std::vector<double> q(s);
    std::vector<double> logP(n * s);
    std::vector<double> logPi(s);
    std::vector<double> shifted(s);
    double previous = 0;
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        transpose(gamma, n, s, gammaT);
        // Multiplying by ones sums each speaker's responsibilities into a soft count of its
        // embeddings; the next product gives the responsibility-weighted sum of their scaled
        // features.
        platform::multiplyMatrixVector(gammaT.data(), s, n, ones.data(), counts.data());
        platform::multiplyMatrices(gammaT.data(), s, n, rho.data(), d, alpha.data());
        for (std::size_t c = 0; c < s; ++c) {
            double sum = 0;
            for (std::size_t k = 0; k < d; ++k) {
                // The posterior of one speaker in one dimension, pulled towards the prior mean of
                // 0. With ratio 1, variance 1 and a soft count of 3, the denominator is 4 and invL
                // 0.25; three features of 2 sum to 6, so alpha is 1.5 rather than their mean of 2.
                const double denominator = 1 + ratio * counts[c] * variance[k];
                const double inverse = denominator <= 1e-12 ? 1e12 : 1 / denominator;
                invL[c * d + k] = inverse;
                alpha[c * d + k] *= ratio * inverse;
                // Posterior variance plus squared mean is the expected square of the speaker's
                // coordinate, so q is the expected quadratic term that the scores below subtract
                // by half.
                sum += (inverse + alpha[c * d + k] * alpha[c * d + k]) * variance[k];
            }
            q[c] = sum;
            // pi still holds the weights of the previous iteration here; it is refreshed only
            // after gamma has been recomputed.
            logPi[c] = std::log(std::max(pi[c], smallestWeight));
        }
        transpose(alpha, s, d, alphaT);
        platform::multiplyMatrices(rho.data(), n, d, alphaT.data(), s, logP.data());

        double evidence = 0;
        for (std::size_t row = 0; row < n; ++row) {
            double largest = 0;
            for (std::size_t c = 0; c < s; ++c) {
                shifted[c] = fa * (logP[row * s + c] - 0.5 * q[c] + g[row]) + logPi[c];
                if (c == 0 || shifted[c] > largest) {
                    largest = shifted[c];
                }
            }
            double sum = 0;
            for (std::size_t c = 0; c < s; ++c) {
                // Shifting by the row's largest score keeps exp from underflowing for the whole
                // row: scores of -1000 and -1001 become 1 and 0.368, giving shares of about 0.73
                // and 0.27. Adding largest back to log(sum) restores the row's true log evidence.
                shifted[c] = std::exp(shifted[c] - largest);
                sum += shifted[c];
            }
            double* responsibilities = gamma.data() + row * s;
            if (sum > 0 && std::isfinite(sum)) {
                for (std::size_t c = 0; c < s; ++c) {
                    responsibilities[c] = shifted[c] / sum;
                }
                evidence += largest + std::log(sum);
            } else {
                std::fill(responsibilities, responsibilities + s, 1.0 / static_cast<double>(s));
                evidence += largest;
            }
        }
        // The new weights are the column sums of the fresh gamma, scaled to add up to 1, so this
        // has to follow the loop over the rows.
        std::fill(pi.begin(), pi.end(), 0.0);
        for (std::size_t row = 0; row < n; ++row) {
            for (std::size_t c = 0; c < s; ++c) {
                pi[c] += gamma[row * s + c];
            }
        }
        normalizeRow(pi.data(), s);

        double regulariser = 0;
        for (std::size_t index = 0; index < s * d; ++index) {
            // Each term is 0 when the posterior equals the prior (invL 1, alpha 0) and negative
            // otherwise, so with a positive fb the ELBO pays for speakers that move away from the
            // prior.
            regulariser += std::log(invL[index]) - invL[index] - alpha[index] * alpha[index] + 1;
        }
        const double elbo = evidence + fb / 2 * regulariser;
        elbos.push_back(elbo);
        // The first iteration has nothing to compare with, so at least two run unless the limit is
        // 1. The ELBO is stored before this test, so the last iteration is in the list too.
        if (iteration > 0 && std::abs(elbo - previous) < epsilon) {
            break;
        }
        previous = elbo;
    }
    return {std::move(gamma), std::move(pi), std::move(elbos)};
}

// The first largest value's index; NaN never wins, and a row of at most one value gives 0.
int hardLabel(const std::vector<double>& row) {
    // -1 means that no number has been seen yet, so a leading NaN can't block later values: (NaN,
    // 0.2, 0.2) gives 1.
    int best = -1;
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (!std::isnan(row[c]) && (best < 0 || row[c] > row[static_cast<std::size_t>(best)])) {
            best = static_cast<int>(c);
        }
    }
    return std::max(best, 0);
}

// Lists the labels in ascending order with their counts for the log: labels 0, 0, 1 give "[0: 2,
// 1: 1]".
std::string histogramText(const std::vector<int>& labels) {
    std::map<int, int> counts;
    for (const int label : labels) {
        counts[label] += 1;
    }
    std::string text = "[";
    for (const auto& [label, count] : counts) {
        text += (text.size() > 1 ? ", " : "") + std::to_string(label) + ": " + std::to_string(count);
    }
    return text + "]";
}

} // namespace

VBxClustering::VBxClustering(OfflineDiarizerConfig config, std::vector<double> psi)
    : config_(std::move(config)), psi_(std::move(psi)), logger_("OfflineVBx") {}

VBxOutput VBxClustering::refine(const std::vector<std::vector<double>>& rhoFeatures,
                                const std::vector<int>& initialClusters) const {
    const std::size_t n = rhoFeatures.size();
    if (n == 0) {
        return {};
    }
    const std::size_t d = rhoFeatures.front().size();
    if (d == 0) {
        logger_.error("VBx received empty feature vectors");
        return {};
    }
    const platform::SignpostInterval interval("com.sonqua.diarization", "VBx Clustering Algorithm");
    std::vector<double> phi = psi_;
    // Every dimension needs a variance, since runVBx reads phi[k] for each k below d. The
    // replacement is made on a local copy and leaves psi_ as it was.
    if (phi.size() != d) {
        logger_.warning("PLDA psi dimension (" + std::to_string(phi.size()) + ") mismatches rho dimension (" +
                        std::to_string(d) + "); falling back to identity");
        phi.assign(d, 1.0);
    }
    const std::set<int> distinct(initialClusters.begin(), initialClusters.end());
    // One column per distinct label, and a single one when there are no labels. Labels that run
    // from 0 without gaps pass the clamp below unchanged; with labels 0, 0, 2 there are two
    // columns and the 2 lands in column 1.
    const std::size_t s = std::max<std::size_t>(distinct.size(), 1);
    logger_.debug("VBx warm start clusters: " + std::to_string(s) +
                  " histogram: " + histogramText(initialClusters));

    // Rows shorter than the first read as padded with zeros.
    std::vector<double> x(n * d, 0.0);
    for (std::size_t row = 0; row < n; ++row) {
        std::copy_n(rhoFeatures[row].begin(), std::min(d, rhoFeatures[row].size()),
                    x.begin() + static_cast<std::ptrdiff_t>(row * d));
    }
    // Rows beyond the end of a shorter label list stay all zero, which the smoothing in runVBx
    // turns into equal shares.
    std::vector<double> warmStart(n * s, initialClusters.empty() ? 1.0 / static_cast<double>(s) : 0.0);
    for (std::size_t row = 0; row < std::min(n, initialClusters.size()); ++row) {
        const auto cluster =
            static_cast<std::size_t>(std::clamp(initialClusters[row], 0, static_cast<int>(s) - 1));
        warmStart[row * s + cluster] = 1;
    }

    VBxRun run;
    try {
        // warmStart is passed as a copy, so the fallback in the catch block still has the
        // unsmoothed one-hot rows.
        run = runVBx(x, n, d, phi, warmStart, s, config_.vbx.maxIterations, config_.vbx.convergenceTolerance,
                     config_.clustering.warmStartFa, config_.clustering.warmStartFb, warmStartSmoothing);
    } catch (const std::exception& error) {
        logger_.error(std::string("VBx failed to prepare BLAS arguments: ") + error.what());
        run = {warmStart, std::vector<double>(s, 1.0 / static_cast<double>(s)), {}};
    }

    VBxOutput output;
    std::vector<int> labels;
    output.gamma.reserve(n);
    for (std::size_t row = 0; row < n; ++row) {
        output.gamma.emplace_back(run.gamma.begin() + static_cast<std::ptrdiff_t>(row * s),
                                  run.gamma.begin() + static_cast<std::ptrdiff_t>((row + 1) * s));
        labels.push_back(hardLabel(output.gamma.back()));
    }
    if (run.pi.empty()) {
        logger_.debug("VBx mixture weights unavailable");
    } else {
        const auto [smallest, largest] = std::minmax_element(run.pi.begin(), run.pi.end());
        logger_.debug("VBx mixture weights \u2013 min: " + platform::decimalText(*smallest) +
                      ", max: " + platform::decimalText(*largest) + ", count: " + std::to_string(s));
    }
    output.pi = std::move(run.pi);
    output.hardClusters = {std::move(labels)};
    // Counts the columns of gamma, including clusters whose weight has shrunk to almost nothing;
    // activeClusterCount leaves those out.
    output.numClusters = static_cast<std::int64_t>(s);
    output.elbos = std::move(run.elbos);
    return output;
}

// refine takes no bounds, so its cluster count is unconstrained until its output is passed through
// here.
VBxOutput VBxClustering::applyConstraints(const VBxOutput& output,
                                          const std::vector<std::vector<double>>& trainingEmbeddings,
                                          const std::optional<SpeakerCountConstraints>& constraints) {
    return SpeakerCountReclustering::apply(output, trainingEmbeddings, constraints);
}

} // namespace sonqua

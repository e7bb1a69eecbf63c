#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "Platform/Accelerate/ComplexDFT.h"

namespace sonqua {

// The power spectrum of windowed real frames of one length: |X[k]|² of the unscaled forward transform
// for the bins 0 to length / 2. The transform set-up is made once and only read, so one instance serves
// several threads, each with a workspace of its own.
class FramePowerSpectrum {
public:
    // The transform's complex input and output, reused frame after frame.
    struct Workspace {
        std::vector<std::complex<float>> input;
        std::vector<std::complex<float>> output;
    };

    // Throws std::invalid_argument for a length of 0.
    explicit FramePowerSpectrum(std::size_t length);

    std::size_t length() const { return dft_.length(); }
    // length / 2 + 1.
    std::size_t binCount() const { return dft_.length() / 2 + 1; }
    Workspace makeWorkspace() const;

    // `frame` and `window` hold length() values, `power` binCount(). Throws std::invalid_argument on
    // other sizes.
    void compute(std::span<const float> frame, std::span<const float> window, std::span<float> power,
                 Workspace& workspace) const;

private:
    platform::ComplexDFT dft_;
};

} // namespace sonqua

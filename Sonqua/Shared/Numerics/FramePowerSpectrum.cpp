/*
 * Multiplies a real frame by its window, runs the complex transform over it and keeps the squared
 * magnitudes of the lower bins. The buffers that change live in the caller's workspace, which lets
 * compute be const.
 */
#include "Sonqua/Shared/Numerics/FramePowerSpectrum.h"

#include <stdexcept>

namespace sonqua {

FramePowerSpectrum::FramePowerSpectrum(std::size_t length) : dft_(length) {}

FramePowerSpectrum::Workspace FramePowerSpectrum::makeWorkspace() const {
    return {std::vector<std::complex<float>>(length()), std::vector<std::complex<float>>(length())};
}

void FramePowerSpectrum::compute(std::span<const float> frame, std::span<const float> window,
                                 std::span<float> power, Workspace& workspace) const {
    const std::size_t n = length();
    if (frame.size() != n || window.size() != n || power.size() != binCount()) {
        throw std::invalid_argument("power spectrum sizes do not match the transform length");
    }
    // Brings a workspace that was default-constructed or made for another length to size;
    // otherwise this changes nothing.
    workspace.input.resize(n);
    workspace.output.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        workspace.input[i] = {frame[i] * window[i], 0.0f};
    }
    dft_.transform(workspace.input, workspace.output);
    // Real input makes the upper bins mirror the lower ones, so n / 2 + 1 bins suffice: 5 of 8 for
    // n = 8.
    for (std::size_t k = 0; k < power.size(); ++k) {
        const std::complex<float> bin = workspace.output[k];
        power[k] = bin.real() * bin.real() + bin.imag() * bin.imag();
    }
}

} // namespace sonqua

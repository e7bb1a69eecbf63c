/*
 * Wraps one kiss_fft configuration, which the constructor allocates, transform() reads and the
 * destructor frees. A move hands it over and leaves null behind. Null in setup_ therefore marks a
 * moved-from object, which can still be destroyed or assigned to but refuses to transform.
 */
#include "Platform/Accelerate/ComplexDFT.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#include <kiss_fft.h>

namespace platform {

// The library's complex value is a pair of floats, laid out as std::complex<float> is.
static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>));
static_assert(alignof(kiss_fft_cpx) == alignof(std::complex<float>));

ComplexDFT::ComplexDFT(std::size_t length) : length_(length), setup_(nullptr) {
    if (length == 0 || length > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("DFT length must be between 1 and INT_MAX");
    }
    // The 0 selects the forward direction, and the two nulls make the library allocate the memory
    // that kiss_fft_free() releases.
    setup_ = kiss_fft_alloc(static_cast<int>(length), 0, nullptr, nullptr);
    if (setup_ == nullptr) {
        throw std::bad_alloc();
    }
}

ComplexDFT::~ComplexDFT() {
    kiss_fft_free(setup_);
}

ComplexDFT::ComplexDFT(ComplexDFT&& other) noexcept
    : length_(other.length_), setup_(std::exchange(other.setup_, nullptr)) {}

ComplexDFT& ComplexDFT::operator=(ComplexDFT&& other) noexcept {
    if (this != &other) {
        kiss_fft_free(setup_);
        length_ = other.length_;
        setup_ = std::exchange(other.setup_, nullptr);
    }
    return *this;
}

void ComplexDFT::transform(std::span<const std::complex<float>> input,
                           std::span<std::complex<float>> output) const {
    if (setup_ == nullptr) {
        throw std::invalid_argument("DFT set-up was moved away");
    }
    // kiss_fft() takes no sizes and goes by the configuration's length, so a shorter span would be
    // overrun.
    if (input.size() != length_ || output.size() != length_) {
        throw std::invalid_argument("DFT input and output must hold the set-up's length");
    }
    const auto* inputBegin = input.data();
    const auto* outputBegin = output.data();
    // Two ranges overlap when each begins before the other ends: at length 4, an output 3 elements
    // after the input is refused, one 4 after is accepted.
    if (inputBegin < outputBegin + length_ && outputBegin < inputBegin + length_) {
        throw std::invalid_argument("DFT input and output must not overlap");
    }
    kiss_fft(static_cast<kiss_fft_cfg>(setup_), reinterpret_cast<const kiss_fft_cpx*>(inputBegin),
             reinterpret_cast<kiss_fft_cpx*>(output.data()));
}

} // namespace platform

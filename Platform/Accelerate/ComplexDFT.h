#pragma once

#include <complex>
#include <cstddef>
#include <span>

namespace platform {

// The forward complex DFT of one length, unscaled: X[k] = Σ x[n] · e^(−2πikn / N). Any length from 1
// works; lengths with large prime factors are slower. The set-up (factors and twiddles) is made once
// at construction and only read afterwards, so one instance may transform on several threads at once.
class ComplexDFT {
public:
    // Throws std::invalid_argument for a length of 0 or one above what the library indexes.
    explicit ComplexDFT(std::size_t length);
    ~ComplexDFT();
    ComplexDFT(ComplexDFT&& other) noexcept;
    ComplexDFT& operator=(ComplexDFT&& other) noexcept;
    ComplexDFT(const ComplexDFT&) = delete;
    ComplexDFT& operator=(const ComplexDFT&) = delete;

    std::size_t length() const { return length_; }

    // Transforms `input` into `output`, each exactly length() values. They must not overlap: an
    // in-place transform would make the library allocate on every call. Throws std::invalid_argument
    // on a wrong size or overlapping spans.
    void transform(std::span<const std::complex<float>> input, std::span<std::complex<float>> output) const;

private:
    std::size_t length_;
    // The library's configuration, opaque here so that its header stays out of ours.
    void* setup_;
};

} // namespace platform

#pragma once

#include <cstddef>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// A failure of the stateful engine's model state buffers or outputs.
class PocketTtsStateError : public platform::Error {
public:
    enum class Case { stateBufferMismatch, unsupportedStateLayout, missingOutput };
    using enum Case;

    // A buffer to be written has another element count.
    static PocketTtsStateError stateBufferMismatchError(std::string name, std::size_t expected,
                                                        std::size_t actual);
    // A buffer is not float16, lies neither contiguous nor in four dimensions, or a snapshot lacks it.
    static PocketTtsStateError unsupportedStateLayoutError(std::string name);
    // The generate function returned no "latent_final" or "is_eos" array.
    static PocketTtsStateError missingOutputError(std::string name);

    Case errorCase() const { return case_; }
    const std::string& name() const { return name_; }
    std::size_t expected() const { return expected_; }
    std::size_t actual() const { return actual_; }

private:
    PocketTtsStateError(Case errorCase, std::string name, std::size_t expected, std::size_t actual);

    Case case_;
    std::string name_;
    std::size_t expected_;
    std::size_t actual_;
};

} // namespace sonqua

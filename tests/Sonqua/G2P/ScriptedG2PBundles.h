#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/MultiArray.h"
#include "tests/Support/FakeModelBackend.h"

namespace sonqua::testing {

// The Kokoro folder of the speech-synthesis cache under a home folder.
std::filesystem::path kokoroModelsFolder(const std::filesystem::path& home);

// Writes "<name>.mlmodelc" into `folder`, run by `backend`, with int32 inputs named in `int32Inputs`, float
// inputs in `floatInputs` and one float output, all of any shape.
std::filesystem::path writeG2PBundle(const tamsel::testing::FakeModelBackend& backend,
                                     const std::filesystem::path& folder, const std::string& name,
                                     const std::vector<std::string>& int32Inputs,
                                     const std::vector<std::string>& floatInputs, const std::string& output);

// Logits [1, steps, vocabularySize] with 5 at (0, step, id) for every id in `winners` and 0 elsewhere, laid
// out with padded rows so that only a reader that follows the strides finds the winners.
std::shared_ptr<platform::MultiArray> stridedLogits(std::size_t steps, std::size_t vocabularySize,
                                                    std::size_t step,
                                                    const std::vector<std::size_t>& winners);

// The number of ids in the named int32 input of a call.
std::size_t inputLength(const tamsel::testing::FakeModelBackend::Request& request, const std::string& name);

} // namespace sonqua::testing

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"

// What the G2P models' greedy encoder-decoder loops share.
namespace sonqua::G2PDecoding {

// The folder the G2P models and their vocabulary are read from: TtsCacheDirectory / "Models" / "kokoro".
std::filesystem::path modelsFolder();

// A model bundle loaded to run on the CPU; load errors pass through.
std::shared_ptr<platform::Model> loadOnCpu(const std::filesystem::path& bundle);

// The named output of one prediction; null when the prediction fails (its error is dropped: the
// models report their own) or the output is missing.
std::shared_ptr<platform::MultiArray>
predictedArray(const platform::Model& model,
               const std::map<std::string, std::shared_ptr<platform::MultiArray>>& inputs,
               const std::string& output);

// An int32 array of shape [1, count] with these values.
std::shared_ptr<platform::MultiArray> int32Row(const std::vector<std::int32_t>& values);

// The index of the largest of the logits at (0, step, v) over the last dimension, read through the
// array's strides: strictly greater from minus infinity, so the lowest index wins a tie and NaN never
// wins; 0 when the last dimension is empty. Absent when the logits are not [1 or more, more than step, V].
std::optional<std::int64_t> greedyToken(const platform::MultiArray& logits, std::size_t step);

// Whether CI is set in the environment (any value), read at each call.
bool runsInCI();

} // namespace sonqua::G2PDecoding

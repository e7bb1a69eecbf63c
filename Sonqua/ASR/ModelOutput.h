#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class FeatureProvider;
class MultiArray;
} // namespace platform

// The offline recognizers' checks of what a model gave back: its outputs are untrusted, so their
// presence and shapes are checked before any element is read.
namespace sonqua::ModelOutput {

// The named array. Throws ASRError.processingFailed with `missingMessage` when there is none.
std::shared_ptr<platform::MultiArray> require(const platform::FeatureProvider& outputs,
                                              const std::string& name, const std::string& missingMessage);

// Throws ASRError.processingFailed "<family> output `<name>` has shape [..], expected at least [..]"
// unless the array has the rank of `minimumShape` and every axis at least its size.
void requireShape(const platform::MultiArray& array, std::string_view family, std::string_view name,
                  const std::vector<std::size_t>& minimumShape);

// The first `width` values of each of the first `frames` frames of a [1, F, W] array (frames along axis
// 1, values along axis 2, through its strides and element type) into `destination`, frame after frame.
// The shape must have been checked to hold them.
void copyFrames(const platform::MultiArray& source, std::size_t frames, std::size_t width,
                float* destination);

// `count` values of `source` as floats into `destination`: the element `elementOffset` places after the
// data pointer and those every `stride` elements after it, through the element type. The caller has
// checked that they lie inside the array.
void copyStrided(const platform::MultiArray& source, std::size_t elementOffset, std::size_t stride,
                 std::size_t count, float* destination);

} // namespace sonqua::ModelOutput

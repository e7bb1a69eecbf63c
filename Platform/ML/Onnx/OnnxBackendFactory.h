#pragma once

#include <memory>

#include "Platform/ML/ModelBackend.h"

namespace platform::onnx {

// The "onnx" back end for one load, made where the runtime's declarations are seen, so that the
// registry that lists it does not see them. Throws ModelError.
std::unique_ptr<ModelBackend> makeOnnxBackend(const ModelBackendContext& context);

} // namespace platform::onnx

/*
 * Answers whether models can run by asking the shared ONNX runtime: nullopt, or its failure text.
 */
#include "Platform/ML/ModelRuntime.h"

#include "Platform/ML/Onnx/OnnxRuntime.h"

namespace platform {

std::optional<std::string> ModelRuntime::unavailable() {
    const onnx::OnnxRuntime& runtime = onnx::OnnxRuntime::shared();
    if (runtime.available()) {
        return std::nullopt;
    }
    return runtime.failure();
}

} // namespace platform

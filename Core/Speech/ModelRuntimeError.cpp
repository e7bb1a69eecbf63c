#include "Core/Speech/ModelRuntimeError.h"

#include "Platform/ML/Onnx/OnnxRuntime.h"

namespace tamsel {

void ModelRuntimeError::check() {
    const platform::onnx::OnnxRuntime& runtime = platform::onnx::OnnxRuntime::shared();
    if (!runtime.available()) {
        throw ModelRuntimeError(runtime.failure());
    }
}

} // namespace tamsel

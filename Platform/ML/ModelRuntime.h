#pragma once

#include <optional>
#include <string>

namespace platform {

// The library the models' graphs run on, as one whole, for a caller that wants to know before any model
// loads whether models can run at all. Only the runtime's back end (Onnx/) sees its interface; it defines
// this.
class ModelRuntime {
public:
    ModelRuntime() = delete;

    // Why no model can run, in words that say how to install what is missing; nothing once the runtime is
    // open. Opens it where it is not open yet, so that a runtime installed since a failed attempt is found.
    static std::optional<std::string> unavailable();
};

} // namespace platform

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/ML/ModelBackend.h"

namespace platform {

// The process-wide table of compiled-in back ends by name.
struct ModelBackendRegistry {
    // Throws ModelError when the name is taken.
    static void add(const std::string& name, ModelBackendFactory factory);
    // Adds the back end unless the name is taken (by it or another), for a back end that registers
    // itself whenever it may first be needed.
    static void addIfAbsent(const std::string& name, ModelBackendFactory factory);
    static void remove(const std::string& name);
    static bool contains(const std::string& name);
    static std::optional<ModelBackendFactory> find(const std::string& name);
    // A back end of the named kind for `context`, for an adapter that runs its bundle through another
    // back end. Throws ModelError::backendUnavailable when none has the name, and the factory's errors.
    static std::unique_ptr<ModelBackend> make(std::string_view name, const ModelBackendContext& context);
};

} // namespace platform

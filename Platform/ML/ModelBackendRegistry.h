#pragma once

#include <optional>
#include <string>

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
};

} // namespace platform

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/ModelBackendRegistry.h"

namespace tamsel::testing {

// A back-end name no other of this process has: "<family>-<number>-<role>".
std::string uniqueBackendName(std::string_view family, std::string_view role);

// Registers, under a name of its own that it returns, a back end that runs every model loaded
// with it as a `Backend` made from `shared`. The caller removes the name when its models go.
template <class Backend, class Shared>
std::string registerScriptedBackend(std::string_view family, std::string_view role,
                                    const std::shared_ptr<Shared>& shared) {
    std::string name = uniqueBackendName(family, role);
    platform::ModelBackendRegistry::add(
        name, [shared](const platform::ModelBackendContext&) { return std::make_unique<Backend>(shared); });
    return name;
}

} // namespace tamsel::testing

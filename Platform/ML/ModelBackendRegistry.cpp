/*
 * Holds one process-wide map from back end names to factories and makes back ends from it. Each
 * operation that touches the map takes the table's mutex for that access only. A lookup returns a
 * copy of the factory, so building a back end happens after the lock is released.
 */
#include "Platform/ML/ModelBackendRegistry.h"

#include <map>
#include <mutex>

#include "Platform/ML/ModelError.h"
#include "Platform/ML/Onnx/OnnxBackendFactory.h"

namespace platform {

namespace {

// The back ends every program has; tests and benchmarks add scripted ones.
struct Table {
    Table() { factories.emplace(onnxBackendName, &onnx::makeOnnxBackend); }

    std::mutex mutex;
    std::map<std::string, ModelBackendFactory> factories;
};

Table& table() {
    // Built on the first call, which C++ makes thread-safe, so code that registers during static
    // initialization already finds the built-in entry.
    static Table instance;
    return instance;
}

} // namespace

void ModelBackendRegistry::add(const std::string& name, ModelBackendFactory factory) {
    auto& registry = table();
    std::lock_guard guard(registry.mutex);
    if (!registry.factories.emplace(name, std::move(factory)).second) {
        throw ModelError::backendAlreadyRegistered(name);
    }
}

void ModelBackendRegistry::addIfAbsent(const std::string& name, ModelBackendFactory factory) {
    auto& registry = table();
    std::lock_guard guard(registry.mutex);
    // A taken name leaves the map unchanged, so repeated calls keep the first factory.
    registry.factories.emplace(name, std::move(factory));
}

void ModelBackendRegistry::remove(const std::string& name) {
    auto& registry = table();
    std::lock_guard guard(registry.mutex);
    registry.factories.erase(name);
}

bool ModelBackendRegistry::contains(const std::string& name) {
    return find(name).has_value();
}

std::optional<ModelBackendFactory> ModelBackendRegistry::find(const std::string& name) {
    auto& registry = table();
    std::lock_guard guard(registry.mutex);
    auto found = registry.factories.find(name);
    if (found == registry.factories.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::unique_ptr<ModelBackend> ModelBackendRegistry::make(std::string_view name,
                                                         const ModelBackendContext& context) {
    // The mutex is free again when the factory runs, so a factory may call back into the registry
    // without deadlock.
    auto factory = find(std::string(name));
    if (!factory) {
        throw ModelError::backendUnavailable(context.bundle, name);
    }
    return (*factory)(context);
}

} // namespace platform

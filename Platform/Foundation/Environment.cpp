/*
 * Wraps the C environment calls in one process-wide mutex; it orders only accesses made through
 * these functions, not direct getenv or setenv calls.
 */
#include "Platform/Foundation/Environment.h"

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex& environmentLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

std::optional<std::string> Environment::get(const std::string& name) {
    std::lock_guard guard(environmentLock());
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    // Copied while the lock is held, as a later set or unset may invalidate the pointer.
    return std::string(value);
}

std::optional<std::string> Environment::nonEmpty(const std::string& name) {
    // get() takes the lock itself; holding it here too would deadlock, since std::mutex is not
    // recursive.
    auto value = get(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

void Environment::set(const std::string& name, const std::string& value) {
    std::lock_guard guard(environmentLock());
    ::setenv(name.c_str(), value.c_str(), 1);
}

void Environment::unset(const std::string& name) {
    std::lock_guard guard(environmentLock());
    ::unsetenv(name.c_str());
}

} // namespace platform

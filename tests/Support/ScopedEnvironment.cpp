/*
 * Changes environment variables after saving what they held, puts that back on destruction, and
 * builds a private home on top of it.
 */
#include "tests/Support/ScopedEnvironment.h"

#include "Platform/Foundation/Environment.h"

namespace tamsel::testing {

using platform::Environment;

ScopedEnvironment::~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
        // An empty optional marks a variable that did not exist, which is not the same as an empty
        // value.
        if (value) {
            Environment::set(name, *value);
        } else {
            Environment::unset(name);
        }
    }
}

void ScopedEnvironment::remember(const std::string& name) {
    // Just the first change saves a value, so setting a name twice still restores the one from
    // before the scope.
    if (!saved_.contains(name))
        saved_.emplace(name, Environment::get(name));
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
    remember(name);
    Environment::set(name, value);
}

void ScopedEnvironment::unset(const std::string& name) {
    remember(name);
    Environment::unset(name);
}

IsolatedHome::IsolatedHome() {
    environment_.set("HOME", home().string());
    environment_.set("XDG_DATA_HOME", dataHome().string());
    environment_.set("XDG_STATE_HOME", stateHome().string());
    environment_.set("XDG_CONFIG_HOME", configHome().string());
    environment_.set("XDG_CACHE_HOME", cacheHome().string());
    environment_.unset("CI");
}

} // namespace tamsel::testing

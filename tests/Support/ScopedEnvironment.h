#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// Sets or unsets environment variables for one scope and restores the earlier values after.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);
    std::map<std::string, std::optional<std::string>> saved_;
};

// Where the tests of real model weights keep what they download, between runs and outside the private
// home: the test executables set it, before isolating the home, to the user's cache unless it is set.
inline constexpr const char* testModelCacheVariable = "TAMSEL_TEST_MODEL_CACHE";

// A private home for one test: HOME and every XDG folder point into a temporary
// folder, and CI is unset, so nothing reads or writes the real user's files.
class IsolatedHome {
public:
    IsolatedHome();

    const std::filesystem::path& home() const { return directory_.path(); }
    std::filesystem::path dataHome() const { return home() / "data"; }
    std::filesystem::path stateHome() const { return home() / "state"; }
    std::filesystem::path configHome() const { return home() / "config"; }
    std::filesystem::path cacheHome() const { return home() / "cache"; }
    ScopedEnvironment& environment() { return environment_; }

private:
    TemporaryDirectory directory_;
    ScopedEnvironment environment_;
};

} // namespace tamsel::testing

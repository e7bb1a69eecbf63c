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

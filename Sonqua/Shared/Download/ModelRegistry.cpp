/*
 * Builds the hub addresses for models and datasets from process-wide settings, and reads the proxy
 * settings from the environment. Setters replace a whole value under one lock, and getters return
 * copies, so no caller holds a reference into the shared state. The address builders join the
 * current base address with a path, mapped through the repository overrides for models only, and
 * pass the text through makeURL, which throws if it does not parse.
 */
#include "Sonqua/Shared/Download/ModelRegistry.h"

#include <mutex>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

namespace {

// The lock covers each single read or write, not a sequence of them: a builder that reads the base
// address and then the overrides takes it twice.
struct Settings {
    std::mutex lock;
    // Absent means never set, which differs from an empty string: an empty address set in code is
    // still used and hides the environment.
    std::optional<std::string> customBaseURL;
    std::map<std::string, std::string> repoOverrides;
    std::map<std::string, std::string> revisionOverrides;
};

Settings& settings() {
    // Created on first use, which the language makes thread-safe, so it works even when called
    // during static initialization.
    static Settings shared;
    return shared;
}

const AppLogger& registryLogger() {
    static const AppLogger shared("ModelRegistry");
    return shared;
}

// The value of the longest key that is the path itself or a whole-segment prefix of it, with the
// key's length. Byte lengths order the candidates as character counts would: of two keys that both
// match, one is a prefix of the other.
std::optional<std::pair<std::size_t, std::string>>
longestMatch(const std::map<std::string, std::string>& overrides, std::string_view path) {
    std::optional<std::pair<std::size_t, std::string>> best;
    for (const auto& [key, value] : overrides) {
        // A longer path matches only if the key ends right before a "/": the key "a/b" takes
        // "a/b/c" but not "a/bc".
        const bool matches =
            path == key || (path.starts_with(key) && path.size() > key.size() && path[key.size()] == '/');
        // The map is sorted by text, not by length, so all keys are tried and the longest match is
        // kept.
        if (matches && (!best || key.size() > best->first)) {
            best = std::pair{key.size(), value};
        }
    }
    return best;
}

} // namespace

// The message copies the text before url_ takes it over; the base class is initialized first.
ModelRegistry::Error::Error(std::string text)
    : platform::Error("Invalid URL construction: " + text), url_(std::move(text)) {}

ModelRegistry::Error ModelRegistry::Error::invalidURL(std::string text) {
    return Error(std::move(text));
}

std::string ModelRegistry::baseURL() {
    {
        // The block ends the lock before the environment is read.
        std::lock_guard guard(settings().lock);
        if (settings().customBaseURL) {
            return *settings().customBaseURL;
        }
    }
    if (auto url = platform::Environment::get("REGISTRY_URL")) {
        return *url;
    }
    if (auto url = platform::Environment::get("MODEL_REGISTRY_URL")) {
        return *url;
    }
    return std::string(defaultBaseURL);
}

void ModelRegistry::setBaseURL(std::string url) {
    std::lock_guard guard(settings().lock);
    settings().customBaseURL = std::move(url);
}

std::map<std::string, std::string> ModelRegistry::repoOverrides() {
    std::lock_guard guard(settings().lock);
    return settings().repoOverrides;
}

void ModelRegistry::setRepoOverrides(std::map<std::string, std::string> overrides) {
    std::lock_guard guard(settings().lock);
    settings().repoOverrides = std::move(overrides);
}

std::map<std::string, std::string> ModelRegistry::revisionOverrides() {
    std::lock_guard guard(settings().lock);
    return settings().revisionOverrides;
}

void ModelRegistry::setRevisionOverrides(std::map<std::string, std::string> overrides) {
    std::lock_guard guard(settings().lock);
    settings().revisionOverrides = std::move(overrides);
}

std::string ModelRegistry::mapRepoPath(std::string_view path) {
    // The copy of the overrides lives only for this statement; the match owns its string and stays
    // valid after it.
    const auto match = longestMatch(repoOverrides(), path);
    if (!match) {
        return std::string(path);
    }
    // With "Ravensk/a" mapped to "mirror/x", the match length is 9, so "Ravensk/a/sub" keeps
    // "/sub" and becomes "mirror/x/sub".
    return match->second + std::string(path.substr(match->first));
}

std::string ModelRegistry::mapRevision(std::string_view path, std::string_view defaultRevision) {
    // Looks up the path exactly as given, without applying the repository overrides first. The
    // rest of the path after the key plays no part here.
    const auto match = longestMatch(revisionOverrides(), path);
    return match ? match->second : std::string(defaultRevision);
}

platform::URL ModelRegistry::makeURL(std::string text) {
    auto url = platform::URL::fromString(text);
    if (!url) {
        // The text is moved only on this failing path, so the error can report exactly what was
        // rejected.
        throw Error::invalidURL(std::move(text));
    }
    return *std::move(url);
}

platform::URL ModelRegistry::resolveModel(std::string_view repoPath, std::string_view filePath,
                                          std::string_view revision) {
    return makeURL(fmt::format("{}/{}/resolve/{}/{}", baseURL(), mapRepoPath(repoPath), revision, filePath));
}

platform::URL ModelRegistry::apiModels(std::string_view repoPath, std::string_view suffix) {
    return makeURL(fmt::format("{}/api/models/{}/{}", baseURL(), mapRepoPath(repoPath), suffix));
}

platform::URL ModelRegistry::apiDatasets(std::string_view datasetPath, std::string_view suffix) {
    return makeURL(fmt::format("{}/api/datasets/{}/{}", baseURL(), datasetPath, suffix));
}

platform::URL ModelRegistry::resolveDataset(std::string_view datasetPath, std::string_view filePath) {
    // resolveDatasetBase returns unchecked text; the full address is checked here.
    return makeURL(fmt::format("{}/{}", resolveDatasetBase(datasetPath), filePath));
}

std::string ModelRegistry::resolveDatasetBase(std::string_view datasetPath) {
    return fmt::format("{}/datasets/{}/resolve/main", baseURL(), datasetPath);
}

std::optional<platform::ProxySettings> ModelRegistry::configureProxySettings() {
    platform::ProxySettings proxies;
    if (auto value = platform::Environment::get("https_proxy")) {
        proxies.https = parseProxyURL(*value, "HTTPS");
    }
    if (auto value = platform::Environment::get("http_proxy")) {
        proxies.http = parseProxyURL(*value, "HTTP");
    }
    // One usable proxy is enough; the other then stays absent.
    if (!proxies.https && !proxies.http) {
        return std::nullopt;
    }
    return proxies;
}

std::optional<platform::ProxyServer> ModelRegistry::parseProxyURL(const std::string& text,
                                                                  std::string_view type) {
    const auto url = platform::URL::fromString(text);
    if (!url || !url->host() || !url->port()) {
        // The address may carry a password; the log never does.
        registryLogger().warning(
            fmt::format("Invalid {} proxy URL: {}", type, platform::removingCredentials(text)));
        return std::nullopt;
    }
    // Takes over only the host and port; a user name or password in the text is not passed on.
    platform::ProxyServer proxy{std::string(*url->host()), *url->port()};
    registryLogger().info(fmt::format("Configured {} proxy: {}:{}", type, proxy.host, proxy.port));
    return proxy;
}

} // namespace sonqua

#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "Platform/Net/ProxySettings.h"
#include "Platform/Net/URL.h"

namespace sonqua {

// Where model files are fetched from: the hub's base address (or a mirror's), repository path and
// revision overrides, the address forms of the download stack and the proxy of the hub's session.
// Clients write the settings before downloads start; every call reads the current values.
class ModelRegistry {
public:
    ModelRegistry() = delete;

    class Error : public platform::Error {
    public:
        // The only case: the URL text was rejected.
        static Error invalidURL(std::string text);
        const std::string& url() const { return url_; }

    private:
        explicit Error(std::string text);
        std::string url_;
    };

    static constexpr std::string_view defaultBaseURL = "https://huggingface.co";

    // The address set in code; else REGISTRY_URL, else MODEL_REGISTRY_URL (read on every call and used
    // verbatim, even when empty); else the public hub.
    static std::string baseURL();
    // There is no way back to the environment or the default.
    static void setBaseURL(std::string url);

    // Repository path as the catalogue writes it -> the path to use on the server instead.
    static std::map<std::string, std::string> repoOverrides();
    static void setRepoOverrides(std::map<std::string, std::string> overrides);
    // Repository path -> the revision (branch or commit) to fetch instead of the catalogue's.
    static std::map<std::string, std::string> revisionOverrides();
    static void setRevisionOverrides(std::map<std::string, std::string> overrides);

    // Overrides match whole path segments, the longest key first: a key for "Ravensk/a" maps
    // "Ravensk/a/sub" (to the value followed by "/sub") but not "Ravensk/ab".
    static std::string mapRepoPath(std::string_view path);
    static std::string mapRevision(std::string_view path, std::string_view defaultRevision);

    // base/<mapped repository>/resolve/<revision>/<file>; the revision is used as given (callers map
    // it first) and nothing is percent-encoded. The builders throw Error when the text is no URL.
    static platform::URL resolveModel(std::string_view repoPath, std::string_view filePath,
                                      std::string_view revision);
    // base/api/models/<mapped repository>/<suffix>.
    static platform::URL apiModels(std::string_view repoPath, std::string_view suffix);
    // Dataset paths are never mapped: base/api/datasets/<dataset>/<suffix>.
    static platform::URL apiDatasets(std::string_view datasetPath, std::string_view suffix);
    // base/datasets/<dataset>/resolve/main/<file>.
    static platform::URL resolveDataset(std::string_view datasetPath, std::string_view filePath);
    // base/datasets/<dataset>/resolve/main, not checked.
    static std::string resolveDatasetBase(std::string_view datasetPath);

    // The proxies named by "https_proxy" and "http_proxy" (these lower-case names only); a value
    // without a host or an explicit port is left out with a warning. Absent when neither is usable.
    static std::optional<platform::ProxySettings> configureProxySettings();

private:
    static platform::URL makeURL(std::string text);
    static std::optional<platform::ProxyServer> parseProxyURL(const std::string& text, std::string_view type);
};

} // namespace sonqua

#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace sonqua {

// A single downloaded file of the model cache that is used only once it passes its check, so that a
// file cut short on the hub or served as an error page never stays in the cache for good: a fetched
// file replaces nothing until it has loaded, and a cached file that fails its check is deleted and
// fetched again once.
class CheckedCacheFile {
public:
    CheckedCacheFile() = delete;

    // Reads the file (the one at the given path, named as the destination is) and throws the engine's
    // error naming it when it cannot be used. It runs on exactly the file that ensure() returns, so a
    // caller may keep what it loaded instead of reading the file a second time.
    using Check = std::function<void(const std::filesystem::path& file)>;
    // Puts the file fetched from the hub at the given path, in a private folder beside the destination;
    // throws the fetch's errors.
    using Fetch = std::function<void(const std::filesystem::path& incoming)>;
    // Told the check's error description of a cached file that is about to be deleted and fetched again.
    using Rejected = std::function<void(const std::string& reason)>;

    // `destination`, once the cached file or a freshly fetched one has passed `check`. A cached file
    // that fails is reported to `rejected`, deleted (a deletion error is thrown: the rejected file would
    // otherwise stay and be taken for the download) and fetched once. A fetched file that fails is
    // deleted and the check's error thrown, leaving the cache as it was. The destination's folder must
    // exist. Throws the fetch's errors and the file system's.
    static std::filesystem::path ensure(const std::filesystem::path& destination, const Check& check,
                                        const Fetch& fetch, const Rejected& rejected = {});
};

} // namespace sonqua

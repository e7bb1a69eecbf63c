#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/Hub/RemoteFile.h"

namespace sonqua {

// What the hub announced of the files nothing pins (their "X-Linked-Size" and "X-Linked-Etag"), as the first
// download verified it, kept in a record in the repository's cache folder: a later download or repair of the
// same file at the same revision is checked against it, so that a mirror whose bytes changed is noticed.
// The record is a JSON list of {"repository", "revision", "file", "bytes", "sha256"}, each of the last two
// present only where it was announced. One per download; not thread-safe.
class AnnouncedPins {
public:
    static constexpr std::string_view recordName = ".sonqua-announced.json";

    // The record in `repoFolder`; empty where there is none, or where it cannot be read as one (it is then
    // written afresh).
    explicit AnnouncedPins(std::filesystem::path repoFolder);

    // `file` (`path` in the repository `repository` at `revision`) with the size or digest it lacks taken
    // from the record.
    RemoteFile completed(RemoteFile file, std::string_view repository, std::string_view revision) const;

    // Records what `checked` was verified to be, the size or digest `pinned` lacked, and writes the record
    // when that adds to it. A record that cannot be written only logs: the file itself is good.
    void remember(const RemoteFile& pinned, const RemoteFile& checked, std::string_view repository,
                  std::string_view revision);

private:
    struct Entry {
        std::string repository;
        std::string revision;
        std::string file;
        std::int64_t bytes = -1;
        std::string sha256;
    };

    std::vector<Entry>::const_iterator find(std::string_view repository, std::string_view revision,
                                            std::string_view file) const;
    void write() const;

    std::filesystem::path repoFolder_;
    std::vector<Entry> entries_;
};

} // namespace sonqua

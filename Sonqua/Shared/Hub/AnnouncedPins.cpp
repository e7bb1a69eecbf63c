/*
 * Keeps an in-memory list of the sizes and digests seen for repository files, loaded from a JSON
 * record by the constructor and written back when it changes. A lookup matches repository,
 * revision and file name together. One method fills the gaps of a file description from the list
 * before it is used for checking, and the other stores what a finished check established for those
 * same gaps. Problems with the record are logged rather than thrown, so a download goes on without
 * it.
 */
#include "Sonqua/Shared/Hub/AnnouncedPins.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/File.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Hub/ModelPins.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// A record names a repository's few files; anything far larger is not one.
constexpr std::size_t maximumRecordBytes = 1 << 20;

// A missing field and one of another JSON type both give an empty string, which the caller treats
// as absent.
std::string stringField(const nlohmann::json& entry, const char* name) {
    const auto field = entry.find(name);
    return field != entry.end() && field->is_string() ? field->get<std::string>() : std::string();
}

} // namespace

AnnouncedPins::AnnouncedPins(fs::path repoFolder) : repoFolder_(std::move(repoFolder)) {
    const fs::path record = repoFolder_ / std::string(recordName);
    if (!HubFiles::exists(record)) {
        return;
    }
    nlohmann::json entries;
    try {
        // With exceptions turned off, malformed JSON gives a discarded value instead of throwing.
        // That value is not an array, so the check below rejects it, while the catch handles read
        // errors.
        entries = nlohmann::json::parse(platform::readFile(record, maximumRecordBytes), nullptr, false);
    } catch (const std::exception& error) {
        ModelHub::logger().warning(fmt::format("Ignoring {}: {}", record.string(), error.what()));
        return;
    }
    if (!entries.is_array()) {
        ModelHub::logger().warning(fmt::format("Ignoring {}: it is not a list of files", record.string()));
        return;
    }
    for (const nlohmann::json& item : entries) {
        if (!item.is_object()) {
            continue;
        }
        Entry entry{stringField(item, "repository"), stringField(item, "revision"),
                    stringField(item, "file")};
        // A size that is absent, not an integer or not positive leaves the entry's default of -1,
        // meaning unknown.
        if (const auto bytes = item.find("bytes");
            bytes != item.end() && bytes->is_number_integer() && bytes->get<std::int64_t>() > 0) {
            entry.bytes = bytes->get<std::int64_t>();
        }
        if (std::string sha256 = stringField(item, "sha256"); ModelPins::isDigest(sha256)) {
            entry.sha256 = std::move(sha256);
        }
        // An entry needs its full key and at least one value to compare with; a bad digest alone
        // does not discard an entry that has a size.
        if (!entry.repository.empty() && !entry.revision.empty() && !entry.file.empty() &&
            (entry.bytes > 0 || !entry.sha256.empty())) {
            entries_.push_back(std::move(entry));
        }
    }
}

// Linear search, so the first of several equal entries wins. The iterator is invalidated once the
// list grows.
std::vector<AnnouncedPins::Entry>::const_iterator
AnnouncedPins::find(std::string_view repository, std::string_view revision, std::string_view file) const {
    return std::ranges::find_if(entries_, [&](const Entry& entry) {
        return entry.repository == repository && entry.revision == revision && entry.file == file;
    });
}

RemoteFile AnnouncedPins::completed(RemoteFile file, std::string_view repository,
                                    std::string_view revision) const {
    // Values already in the file take precedence. With size 0 and a digest given, only the size is
    // taken from the entry, and it stays unknown if the entry holds -1.
    if (const auto entry = find(repository, revision, file.path); entry != entries_.end()) {
        if (file.size <= 0) {
            file.size = entry->bytes;
        }
        if (file.sha256.empty()) {
            file.sha256 = entry->sha256;
        }
    }
    return file;
}

void AnnouncedPins::remember(const RemoteFile& pinned, const RemoteFile& checked, std::string_view repository,
                             std::string_view revision) {
    // Only what the pin lacked is kept: a pinned size gives -1 here and a pinned digest an empty
    // string, both skipped below.
    const std::int64_t bytes = pinned.size <= 0 ? checked.size : -1;
    const std::string sha256 = pinned.sha256.empty() ? checked.sha256 : std::string();
    if (bytes <= 0 && sha256.empty()) {
        return;
    }
    const auto found = find(repository, revision, pinned.path);
    // The search returns a const iterator, so its index is used to reach the entry for writing.
    Entry& entry =
        found != entries_.end()
            ? entries_[static_cast<std::size_t>(found - entries_.begin())]
            : entries_.emplace_back(Entry{std::string(repository), std::string(revision), pinned.path});
    // A fresh entry holds -1 and an empty digest, so it never counts as unchanged here and always
    // reaches the write.
    if ((bytes <= 0 || entry.bytes == bytes) && (sha256.empty() || entry.sha256 == sha256)) {
        return;
    }
    if (bytes > 0) {
        entry.bytes = bytes;
    }
    if (!sha256.empty()) {
        entry.sha256 = sha256;
    }
    write();
}

// Rewrites the whole list, so items the constructor skipped disappear from the record at the next
// write.
void AnnouncedPins::write() const {
    nlohmann::ordered_json record = nlohmann::ordered_json::array();
    for (const Entry& entry : entries_) {
        nlohmann::ordered_json item{
            {"repository", entry.repository}, {"revision", entry.revision}, {"file", entry.file}};
        if (entry.bytes > 0) {
            item["bytes"] = entry.bytes;
        }
        if (!entry.sha256.empty()) {
            item["sha256"] = entry.sha256;
        }
        record.push_back(std::move(item));
    }
    const fs::path file = repoFolder_ / std::string(recordName);
    try {
        // Serializing happens inside the try as well, since dump throws on text that is not valid
        // UTF-8.
        platform::writeFileAtomically(file, record.dump(2) + "\n");
    } catch (const std::exception& error) {
        ModelHub::logger().warning(
            fmt::format("Could not record what the hub announced in {}: {}", file.string(), error.what()));
    }
}

} // namespace sonqua

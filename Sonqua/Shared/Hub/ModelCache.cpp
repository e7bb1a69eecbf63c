/*
 * Judges a repository folder by what lies on disk and mends it where it can. prepareForDownload
 * wipes a folder of another revision and writes the marker before new files arrive; isCurrent
 * later reads that marker back. The checks range from mere existence through bundle layout and
 * file sizes to SHA-256 digests, and they return names or lines of text without changing the
 * folder. validateCompiledModelLayout reports by throwing, which incompleteFiles turns back into a
 * name.
 */
#include "Sonqua/Shared/Hub/ModelCache.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Sha256.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/ML/ModelManifest.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Hub/HubFiles.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view compiledBundleSuffix = ".mlmodelc";

// Where a listed file lies in the repository folder: its path without the repository's sub-path.
std::string localNameOf(const RemoteFile& file, const std::optional<std::string>& subPath) {
    std::string_view localName = file.path;
    // The slash is part of the comparison: with sub-path "v2", "v2/a/b.bin" becomes "a/b.bin",
    // while "v20/a" keeps its full path.
    if (subPath && localName.starts_with(*subPath + "/")) {
        localName.remove_prefix(subPath->size() + 1);
    }
    return std::string(localName);
}

const AppLogger& cacheLogger() {
    static const AppLogger shared("DownloadUtils");
    return shared;
}

// Whether any entry below the bundle, hidden ones included, is a ".partial" side file. A walk that
// cannot start counts as clean.
bool holdsPartialFile(const fs::path& bundle) {
    std::error_code error;
    // Subfolders that may not be opened are skipped instead of ending the walk, and linked
    // directories are not entered.
    fs::recursive_directory_iterator walk(bundle, fs::directory_options::skip_permission_denied, error);
    if (error) {
        return false;
    }
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error) {
            return false;
        }
        if (walk->path().extension() == ".partial") {
            return true;
        }
    }
    return false;
}

} // namespace

bool ModelCache::isCurrent(const fs::path& dir, std::string_view revision) {
    const auto marker = HubFiles::read(dir / revisionMarkerName);
    if (!marker) {
        // prepareForDownload writes no marker for "main", so a folder without one can only be
        // taken for "main".
        return revision == "main";
    }
    // The marker is written with a trailing newline, hence the trimming. A marker that is not
    // valid UTF-8 matches no revision, "main" included.
    return platform::isValidUtf8(*marker) && platform::trimmingWhitespace(*marker) == revision;
}

std::vector<std::string> ModelCache::missingModels(const fs::path& dir, const std::set<std::string>& models) {
    std::vector<std::string> missing;
    for (const auto& name : models) {
        std::error_code error;
        // Existence is the whole test here, and a path that cannot be examined counts as missing.
        if (!fs::exists(dir / name, error)) {
            missing.push_back(name);
        }
    }
    return missing; // a std::set is already in ascending order
}

std::vector<std::string> ModelCache::incompleteFiles(const fs::path& dir,
                                                     const std::set<std::string>& requiredFiles) {
    std::vector<std::string> incomplete;
    for (const auto& name : requiredFiles) {
        const fs::path path = dir / name;
        if (name.ends_with(compiledBundleSuffix)) {
            try {
                validateCompiledModelLayout(path, name);
            } catch (const ModelFileError&) {
                incomplete.push_back(name);
                continue;
            }
            // A bundle can have the right layout while one of its files is still being fetched, so
            // the side files are looked for as well.
            if (holdsPartialFile(path)) {
                incomplete.push_back(name);
            }
            continue;
        }
        std::error_code error;
        if (!fs::exists(path, error)) {
            incomplete.push_back(name);
        }
    }
    return incomplete;
}

std::vector<std::string> ModelCache::undersizedFiles(const std::vector<RemoteFile>& remote,
                                                     const fs::path& dir,
                                                     const std::optional<std::string>& subPath) {
    std::vector<std::string> lines;
    for (const auto& file : remote) {
        // A size of zero or less gives nothing to compare with, so the file is passed over.
        if (file.size <= 0) {
            continue;
        }
        const std::string localName = localNameOf(file, subPath);
        const std::int64_t localSize = HubFiles::fileSize(dir / localName);
        // Only a shorter copy is reported: 400 bytes on disk of 1000 listed gives "m.bin (400/1000
        // bytes)".
        if (localSize < file.size) {
            lines.push_back(fmt::format("{} ({}/{} bytes)", localName, localSize, file.size));
        }
    }
    std::ranges::sort(lines);
    return lines;
}

std::vector<std::string> ModelCache::damagedFiles(const std::vector<RemoteFile>& remote, const fs::path& dir,
                                                  const std::optional<std::string>& subPath) {
    std::vector<std::string> names;
    for (const auto& file : remote) {
        const std::string localName = localNameOf(file, subPath);
        const fs::path local = dir / localName;
        // A copy of another size is the undersized check's; a digest is read only where the size is right.
        std::error_code unreadable;
        if (file.sha256.empty() || !fs::is_regular_file(local, unreadable) ||
            (file.size > 0 && HubFiles::fileSize(local) != file.size)) {
            continue;
        }
        std::string digest;
        try {
            digest = platform::Sha256::ofFile(local);
        } catch (const std::exception&) {
            // Unreadable: the load's own error says so.
            continue;
        }
        // The digests are compared as text, so the listing has to spell them exactly as ofFile
        // does.
        if (digest != file.sha256) {
            names.push_back(localName);
        }
    }
    std::ranges::sort(names);
    return names;
}

void ModelCache::validateCompiledModelLayout(const fs::path& bundle, std::string_view name) {
    std::error_code error;
    const auto status = fs::status(bundle, error);
    // The status call does not throw: a path it cannot examine also ends up here as not found.
    // Links are followed, so a link to a directory passes.
    if (!fs::exists(status)) {
        throw ModelFileError(ModelFileError::Code::fileNoSuchFile, bundle,
                             fmt::format("Model file not found: {}", name));
    }
    if (!fs::is_directory(status)) {
        throw ModelFileError(ModelFileError::Code::fileReadCorruptFile, bundle,
                             fmt::format("Model path is not a directory: {}", name));
    }
    const fs::path marker = bundle / std::string(platform::ModelManifest::markerFileName);
    if (!fs::exists(marker, error)) {
        cacheLogger().error(fmt::format("Missing coremldata.bin in {}", name));
        // This error carries the marker's path, not the bundle's. Both start with the bundle's
        // name below the repository folder, which is what ModelHub's repair looks at.
        throw ModelFileError(ModelFileError::Code::fileReadCorruptFile, marker,
                             fmt::format("Missing coremldata.bin in model: {}", name));
    }
}

void ModelCache::prepareForDownload(const fs::path& dir, std::string_view revision) {
    if (isCurrent(dir, revision)) {
        HubFiles::createDirectories(dir);
        return;
    }
    // The whole folder goes, because files of two revisions side by side could not be told apart
    // later.
    if (HubFiles::exists(dir)) {
        HubFiles::removeAll(dir);
    }
    HubFiles::createDirectories(dir);
    if (revision != "main") {
        // The marker comes before the files, so an interrupted download is recognised as this
        // revision next time and what it fetched is kept.
        platform::writeFileAtomically(dir / revisionMarkerName, std::string(revision) + "\n");
    }
}

void ModelCache::createDirectoryRobustly(const fs::path& folder, const fs::path& root) {
    if (HubFiles::isRealDirectory(folder)) {
        return;
    }
    const fs::path relative = folder.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") {
        throw platform::FileError(
            fmt::format("cannot create {}: it is not inside {}", folder.string(), root.string()));
    }
    HubFiles::createDirectories(root);
    fs::path cumulative = root;
    // Walks down from the root. With root /m, folder /m/a/b and a plain file at /m/a, the file is
    // replaced by a directory; /m/a/b is then absent and is created in one call, which ends the
    // walk.
    for (const auto& component : relative) {
        if (component == ".") {
            continue;
        }
        cumulative /= component;
        if (!HubFiles::exists(cumulative)) {
            HubFiles::createDirectories(folder);
            return;
        }
        if (HubFiles::isRealDirectory(cumulative)) {
            continue;
        }
        // A plain file, or a link (whose target is left alone), where a folder must be.
        cacheLogger().warning(
            fmt::format("Removing file blocking directory creation: {}", cumulative.string()));
        HubFiles::remove(cumulative);
        HubFiles::createDirectory(cumulative);
    }
}

void ModelCache::purgeCorruptedCache(const fs::path& dir) {
    if (!HubFiles::exists(dir)) {
        return;
    }
    std::error_code error;
    // The error_code form keeps a failed deletion from throwing; the caller goes on and downloads
    // over what is left.
    fs::remove_all(dir, error);
    if (!error) {
        cacheLogger().info(fmt::format("Successfully deleted corrupted cache at {}", dir.string()));
        return;
    }
    if (error == std::errc::no_such_file_or_directory) {
        return;
    }
    cacheLogger().warning(fmt::format("Failed to delete cache: {}", error.message()));
    cacheLogger().info("Will attempt to overwrite during re-download");
}

} // namespace sonqua

#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Hub/RemoteFile.h"

namespace sonqua {

// A model file or bundle that is missing or unusable, with the path it concerns.
class ModelFileError : public platform::FileError {
public:
    enum class Code {
        fileNoSuchFile,
        fileReadCorruptFile,
    };

    ModelFileError(Code code, std::filesystem::path path, const std::string& description)
        : platform::FileError(description), code_(code), path_(std::move(path)) {}

    Code code() const { return code_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Code code_;
    std::filesystem::path path_;
};

// The checks and repairs that keep the model cache honest: the revision marker of a repository
// folder, which required files are missing, incomplete or truncated, the layout a compiled bundle
// needs, robust folder creation and the purge of a folder whose contents failed to load. Stateless;
// "dir" is a repository folder.
class ModelCache {
public:
    ModelCache() = delete;

    static constexpr std::string_view revisionMarkerName = ".sonqua-revision";

    // Whether `dir` holds files of `revision`: its marker names it, or it has no readable marker and
    // the revision is "main".
    static bool isCurrent(const std::filesystem::path& dir, std::string_view revision);

    // Names with nothing at dir/name, sorted.
    static std::vector<std::string> missingModels(const std::filesystem::path& dir,
                                                  const std::set<std::string>& models);
    // Names missing, or compiled bundles that break the bundle rule or still hold a ".partial" entry
    // at any depth; sorted.
    static std::vector<std::string> incompleteFiles(const std::filesystem::path& dir,
                                                    const std::set<std::string>& requiredFiles);
    // "name (local/listed bytes)" for each listed file larger than its local copy, sorted.
    static std::vector<std::string> undersizedFiles(const std::vector<RemoteFile>& remote,
                                                    const std::filesystem::path& dir,
                                                    const std::optional<std::string>& subPath);
    // The path of each listed file with a known SHA-256 whose local copy has the listed size (or none is
    // listed) and other bytes, sorted: a copy damaged in place, which no size shows.
    static std::vector<std::string> damagedFiles(const std::vector<RemoteFile>& remote,
                                                 const std::filesystem::path& dir,
                                                 const std::optional<std::string>& subPath);
    // A directory directly holding "coremldata.bin"; throws ModelFileError naming `name` otherwise.
    static void validateCompiledModelLayout(const std::filesystem::path& bundle, std::string_view name);
    // Makes `dir` exist and hold files of `revision`: a stale folder is wiped and, for a revision other
    // than "main", marked. Throws the file system's error.
    static void prepareForDownload(const std::filesystem::path& dir, std::string_view revision);
    // Makes `folder` exist even where a file or a link blocks a component of its path below `root`;
    // the blocking entry itself is removed with a warning (never what a link points to), and nothing at
    // or above `root` is touched. Throws the file system's error, and FileError for a folder outside root.
    static void createDirectoryRobustly(const std::filesystem::path& folder,
                                        const std::filesystem::path& root);
    // Deletes `dir`, logging the outcome; never throws.
    static void purgeCorruptedCache(const std::filesystem::path& dir);
};

} // namespace sonqua

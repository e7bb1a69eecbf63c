#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// One file of a Linux model repository and where it goes in the repository's cache folder.
struct LinuxModelFile {
    // The path inside the hub repository.
    std::string_view remotePath;
    // The path below the cache folder: a required file of ModelNames, or a file inside one of the
    // entry's bundles ("<bundle>.mlmodelc/<file>"), fetched straight there so that a transfer cut short
    // leaves the bundle incomplete and resumable.
    std::string_view localPath;
    // The published size in bytes; -1 where it is not known, and the downloaded file's own size is then
    // what the bundle's description records.
    std::int64_t bytes = -1;
    // The published SHA-256 of its bytes, 64 lower-case hexadecimal digits; empty where it is not known.
    // Where size or digest is not known, the download checks the file against what the hub announces.
    std::string_view sha256 = {};
    // The repository and revision the file comes from when they are not the entry's (an export that
    // ships without a file its network's own repository has); empty: the entry's.
    std::string_view repository = {};
    std::string_view revision = {};
};

// A bundle the entry's files become: the folder the Parts' loaders ask for, with a description our code
// writes (never one taken from the download) that runs the downloaded graph.
struct LinuxModelBundle {
    // The bundle's required name, "<name>.mlmodelc".
    std::string_view name;
    // The graph file, relative to the bundle folder; empty for a bundle that only describes a network
    // running inside another bundle's graph (it is then described for 0 bytes).
    std::string_view graphFile;
    // The description for a graph of this many bytes.
    platform::ModelManifest (*describe)(std::uint64_t graphBytes);
};

// A required file our code makes from a downloaded one, once everything is fetched: the repository
// ships it in another form than the package reads.
struct LinuxModelConversion {
    // The downloaded file, a path below the cache folder.
    std::string_view source;
    // The required name it becomes.
    std::string_view product;
    // Writes `product` whole from `source`, or throws naming the source and leaves no product.
    std::function<void(const std::filesystem::path& source, const std::filesystem::path& product)> convert;
};

// One hub repository of ONNX exports that stands in, on Linux, for a catalogue entry whose bundles are
// Core ML networks: where it is, the revision fetched, its files and the bundles they become.
struct LinuxModelEntry {
    Repo repo;
    // The owner-and-repository path on the hub.
    std::string_view repository;
    // The default revision; the one fetched is mapped through ModelRegistry::mapRevision by `repository`.
    std::string_view revision;
    // The licence the model is published under, for the credits.
    std::string_view licence;
    // The model and who made it and its export, as the credits name them.
    std::string_view credit;
    std::vector<LinuxModelFile> files;
    std::vector<LinuxModelBundle> bundles;
    std::vector<LinuxModelConversion> conversions;
    // Variants of the repository whose required names the entry makes as well as those of no variant.
    std::vector<std::string_view> variants;
    // Required names that no public export stands in for: taken from the cache folder where something put
    // them there at the entry's revision, and otherwise failing by name before anything is fetched.
    std::vector<std::string_view> withoutExport;
    // The names the repository's loaders require of this export where they differ from the catalogue's
    // (an export that runs in one graph what the catalogue splits into several bundles); empty: the
    // catalogue's own.
    std::set<std::string> requiredNames;
};

} // namespace sonqua

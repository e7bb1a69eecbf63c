/*
 * Fetches one file over HTTP and hands it to a caller-supplied writer or mover, depending on the
 * transfer mode. An existing destination can end the work before any request; otherwise its folder
 * is created, the response status is checked, and only then is anything stored. The default writer
 * and mover replace the destination in one step, and the mover falls back to a copy when source
 * and destination lie on different file systems. A separate path returns a body directly without
 * touching the disk.
 */
#include "Sonqua/Shared/Hub/AssetDownloader.h"

#include <string>
#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/UUID.h"
#include "Sonqua/Shared/Hub/HubFiles.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// Copies `source` to a new private file beside `destination` and renames that over it.
void copyBesideAndReplace(const fs::path& source, const fs::path& destination) {
    // The copy sits in the destination's own folder so that the final rename stays on one file
    // system. For "lexicon.json" it is named ".lexicon.json.<uuid>.tmp", and the random part keeps
    // simultaneous copies apart.
    const fs::path copy =
        destination.parent_path() /
        fmt::format(".{}.{}.tmp", destination.filename().string(), platform::UUID::random().uuidString());
    try {
        platform::File target = platform::File::createExclusive(copy);
        platform::File input = platform::File::openForReading(source);
        std::string buffer(256 * 1024, '\0');
        // Copies in pieces of 256 KiB, so memory use does not grow with the file; a read of 0
        // bytes ends the loop.
        while (const std::size_t count = input.read(buffer.data(), buffer.size())) {
            target.write(buffer.data(), count);
        }
        // Closed before the rename, so the destination's name goes to a finished file.
        target.close();
        HubFiles::rename(copy, destination);
    } catch (...) {
        // Both file objects have left scope by now. The partial copy is removed and the
        // destination has not been replaced.
        HubFiles::removeIgnoringErrors(copy);
        throw;
    }
    // The destination is already in place, so failing to delete the source is not an error.
    HubFiles::removeIgnoringErrors(source);
}

} // namespace

// The base class is initialized first, so the message is formatted before the description is moved
// into its member.
AssetDownloader::Error::Error(std::string description, int statusCode)
    : platform::Error(
          fmt::format("Unexpected response (status {}) while downloading {}", statusCode, description)),
      description_(std::move(description)), statusCode_(statusCode) {}

AssetDownloader::Error AssetDownloader::Error::invalidResponse(std::string description, int statusCode) {
    return Error(std::move(description), statusCode);
}

void AssetDownloader::defaultDataWriter(std::string_view bytes, const fs::path& destination) {
    platform::writeFileAtomically(destination, bytes);
}

void AssetDownloader::defaultFileMover(const fs::path& temporary, const fs::path& destination) {
    std::error_code error;
    fs::rename(temporary, destination, error);
    // A rename cannot cross file systems; this one error leads to the copy, while the others are
    // thrown.
    if (error == std::errc::cross_device_link) {
        copyBesideAndReplace(temporary, destination);
    } else if (error) {
        throw platform::FileError(fmt::format("cannot move {} to {}: {}", temporary.string(),
                                              destination.string(), error.message()));
    }
}

fs::path AssetDownloader::ensure(const Descriptor& descriptor, const platform::HTTPSession& session,
                                 const AppLogger& logger, std::stop_token stop) {
    const fs::path& destination = descriptor.destinationURL;
    // Existence alone is enough: the content of the file is not examined.
    if (descriptor.skipIfExists && HubFiles::exists(destination)) {
        return destination;
    }
    HubFiles::createDirectories(destination.parent_path());
    logger.info(fmt::format("Downloading {}\u2026", descriptor.description));

    const platform::HTTPRequest request(descriptor.remoteURL);
    if (const auto* data = std::get_if<TransferMode::Data>(&descriptor.transferMode.value)) {
        const auto result = session.data(request, std::move(stop));
        // Checked before the writer runs, so the body of an error response is not stored as the
        // asset.
        if (!result.response.isSuccess()) {
            throw Error::invalidResponse(descriptor.description, result.response.statusCode);
        }
        data->writer(result.body, destination);
    } else {
        const auto& mover = std::get<TransferMode::File>(descriptor.transferMode.value).mover;
        const auto result = session.download(request, std::move(stop));
        // Covers both the status check and the mover, because the temporary file exists by then
        // and must go in either case.
        try {
            if (!result.response.isSuccess()) {
                throw Error::invalidResponse(descriptor.description, result.response.statusCode);
            }
            mover(result.file, destination);
        } catch (...) {
            HubFiles::removeIgnoringErrors(result.file);
            throw;
        }
        // A mover that copied instead of moving leaves the download behind.
        HubFiles::removeIgnoringErrors(result.file);
    }
    logger.info(fmt::format("Cached {} at {}", descriptor.description, destination.string()));
    return destination;
}

std::string AssetDownloader::fetchData(const platform::URL& from, std::string_view description,
                                       const platform::HTTPSession& session, const AppLogger& logger,
                                       std::stop_token stop) {
    logger.debug(fmt::format("Fetching {} from {}", description, from.string()));
    auto result = session.data(platform::HTTPRequest(from), std::move(stop));
    if (!result.response.isSuccess()) {
        throw Error::invalidResponse(std::string(description), result.response.statusCode);
    }
    // The body is a member of a local object, so without the explicit move it would be copied.
    return std::move(result.body);
}

} // namespace sonqua

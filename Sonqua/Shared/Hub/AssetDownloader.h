#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "Platform/Foundation/Error.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/URL.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The minimal fetcher of single auxiliary files (dictionaries, lexicons): one request per file on the
// caller's session, no resume, retry, watchdog or authorization; the caller decides where the file
// goes and how it is stored.
class AssetDownloader {
public:
    AssetDownloader() = delete;

    // Stores fetched bytes at the destination; may run on any thread.
    using DataWriter = std::function<void(std::string_view bytes, const std::filesystem::path& destination)>;
    // Puts a downloaded temporary file at the destination; may run on any thread.
    using FileMover =
        std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& destination)>;

    // How the body is fetched and stored: into memory, then written; or into a temporary file, then moved.
    struct TransferMode {
        struct Data {
            DataWriter writer;
        };
        struct File {
            FileMover mover;
        };
        std::variant<Data, File> value;

        static TransferMode data(DataWriter writer) { return {Data{std::move(writer)}}; }
        static TransferMode file(FileMover mover) { return {File{std::move(mover)}}; }
    };

    struct Descriptor {
        // Names the asset in log lines and in the error.
        std::string description;
        platform::URL remoteURL;
        std::filesystem::path destinationURL;
        // An existing file at the destination is used without any request.
        bool skipIfExists = true;
        TransferMode transferMode;
    };

    class Error : public platform::Error {
    public:
        // A status outside 200-299.
        static Error invalidResponse(std::string description, int statusCode);
        const std::string& assetDescription() const { return description_; }
        int statusCode() const { return statusCode_; }

    private:
        Error(std::string description, int statusCode);
        std::string description_;
        int statusCode_;
    };

    // Writes atomically: readers see the old file or the new one.
    static void defaultDataWriter(std::string_view bytes, const std::filesystem::path& destination);
    // Renames over the destination (copying beside it first when the rename would cross file systems),
    // so a failed move leaves the old file as it was.
    static void defaultFileMover(const std::filesystem::path& temporary,
                                 const std::filesystem::path& destination);

    // The destination, fetched and stored unless it may be reused. Throws the transport's errors, Error
    // for a failed status, and the file system's or the writer's and mover's errors.
    static std::filesystem::path ensure(const Descriptor& descriptor, const platform::HTTPSession& session,
                                        const AppLogger& logger, std::stop_token stop = {});
    // The body of a small asset, straight into memory.
    static std::string fetchData(const platform::URL& from, std::string_view description,
                                 const platform::HTTPSession& session, const AppLogger& logger,
                                 std::stop_token stop = {});
};

} // namespace sonqua

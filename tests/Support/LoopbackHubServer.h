#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/Support/LoopbackHTTPServer.h"

namespace tamsel::testing {

// How the hub serves and lists one file.
struct HubFileOptions {
    // Sent as "ETag"; by default a strong tag made from the content.
    std::optional<std::string> etag;
    std::optional<std::string> lastModified;
    std::string contentType = "application/octet-stream";
    // The size the listing shows; by default the real one. Absent from the listing when set to -1.
    std::optional<std::int64_t> listedSize;
};

// A model hub on 127.0.0.1 serving repositories in the hub's two forms: tree listings
// ("/api/models/<repo>/tree/<revision>[/<folder>]", JSON, paged with "Link" headers) and files
// ("/<repo>/resolve/<revision>/<path>", with a strong ETag, "Range: bytes=N-", "If-Range" and 416).
// Tests script faults per request path: a status of their own, an HTML page, "Retry-After", a stall
// that holds the connection, a connection that closes early.
//
//   LoopbackHubServer hub;
//   hub.addFile("Ravensk/silero-vad-coreml", "config.json", "{}");
//   hub.enqueue(LoopbackHubServer::resolvePath("Ravensk/silero-vad-coreml", "config.json"),
//               [](const LoopbackRequest&, LoopbackHubServer::Response& r) { r.setStatus(503); });
class LoopbackHubServer {
public:
    // A body's bytes, read in pieces so that large files are never held whole.
    class Content {
    public:
        virtual ~Content() = default;
        virtual std::int64_t size() const = 0;
        virtual std::string read(std::int64_t offset, std::size_t length) const = 0;
    };

    // What is about to be sent; a tweak may change any of it.
    struct Response {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::shared_ptr<const Content> content;
        std::int64_t begin = 0;
        std::int64_t end = 0;
        // Sends this many body bytes, then holds the connection until releaseStalls().
        std::optional<std::int64_t> stallAfter;
        // Sends this many body bytes, then closes the connection short of the announced length.
        std::optional<std::int64_t> closeAfter;
        // Closes the connection without a byte of answer, as a hub out of reach leaves a client.
        bool unanswered = false;

        void setStatus(int value) { status = value; }
        void setHeader(const std::string& name, std::string value);
        void removeHeader(const std::string& name);
        // Replaces the body and its length and type.
        void setBody(std::string body, std::string contentType);
    };
    using Tweak = std::function<void(const LoopbackRequest&, Response&)>;

    LoopbackHubServer();

    std::string baseURL() const { return server_.baseURL(); }

    void addFile(std::string_view repo, std::string path, std::string content, HubFileOptions options = {},
                 std::string_view revision = "main");
    // Bytes made on the fly: a file of any size costs no memory.
    void addGeneratedFile(std::string_view repo, std::string path, std::int64_t size,
                          std::string_view revision = "main");
    // A file on disk, read piece by piece as it is sent: a graph of hundreds of megabytes costs no memory.
    // The file must stay as it is while the hub serves it.
    void addFileOnDisk(std::string_view repo, std::string path, const std::filesystem::path& file,
                       std::string_view revision = "main");
    // Every file below `folder`, at `prefix` + its path relative to `folder`.
    void addFolder(std::string_view repo, const std::string& prefix, const std::filesystem::path& folder,
                   std::string_view revision = "main");
    // The bytes a file is served with now (its ETag changes with them).
    void replaceFile(std::string_view repo, const std::string& path, std::string content,
                     std::string_view revision = "main");
    static std::string generatedBytes(std::int64_t offset, std::size_t length);

    // Entries per listing page; 0 (the default) lists a folder on one page.
    void setPageSize(std::size_t entries);

    // The next request for exactly this path (decoded, without query) gets `tweak`; tweaks queue up.
    void enqueue(const std::string& path, Tweak tweak);
    // Every request for this path gets `tweak`, after any queued one.
    void always(const std::string& path, Tweak tweak);
    // Lets every held connection go on sending.
    void releaseStalls();
    // Waits in real time until `count` connections are held by a stall.
    bool waitForStalls(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::vector<LoopbackRequest> requests() const { return server_.requests(); }
    std::vector<LoopbackRequest> requestsFor(std::string_view path) const;

    static std::string resolvePath(std::string_view repo, std::string_view path,
                                   std::string_view revision = "main");
    static std::string treePath(std::string_view repo, std::string_view revision = "main",
                                std::string_view folder = {});

private:
    struct File {
        std::shared_ptr<const Content> content;
        HubFileOptions options;
        std::string etag;
    };
    using Tree = std::map<std::string, File>;

    void handle(const LoopbackRequest& request, LoopbackConnection& connection);
    Response fileResponse(const LoopbackRequest& request);
    Response listingResponse(const LoopbackRequest& request);
    void send(const Response& response, LoopbackConnection& connection);
    void store(std::string_view repo, std::string path, std::shared_ptr<const Content> content,
               HubFileOptions options, std::string_view revision);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // (repository, revision) to its files by path.
    std::map<std::pair<std::string, std::string>, Tree> repositories_;
    std::size_t pageSize_ = 0;
    std::map<std::string, std::deque<Tweak>> queued_;
    std::map<std::string, Tweak> persistent_;
    std::uint64_t releaseGeneration_ = 0;
    std::size_t heldConnections_ = 0;
    std::uint64_t etagCounter_ = 0;
    // Last: stopped first, while everything its handlers use still exists.
    LoopbackHTTPServer server_;
};

} // namespace tamsel::testing

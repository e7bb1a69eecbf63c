/*
 * Imitates a model hub over the loopback server: files are stored by repository and revision, and
 * a request is answered with file content or with a JSON folder listing. Each request first
 * becomes a Response built from the stored state, then passes through the tweaks a test registered
 * for its path, and is finally sent in pieces that can stall or break off. Connection threads and
 * the test share the files, tweaks and stall counters under one mutex, which is not held while
 * tweaks run or bytes go out.
 */
#include "tests/Support/LoopbackHubServer.h"

#include <algorithm>
#include <fstream>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Net/HTTPHeaders.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace {

constexpr std::size_t sendChunkBytes = 64 * 1024;

class StringContent final : public LoopbackHubServer::Content {
public:
    explicit StringContent(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::string read(std::int64_t offset, std::size_t length) const override {
        return bytes_.substr(static_cast<std::size_t>(offset), length);
    }

private:
    std::string bytes_;
};

class GeneratedContent final : public LoopbackHubServer::Content {
public:
    explicit GeneratedContent(std::int64_t size) : size_(size) {}
    std::int64_t size() const override { return size_; }
    std::string read(std::int64_t offset, std::size_t length) const override {
        return LoopbackHubServer::generatedBytes(offset, length);
    }

private:
    std::int64_t size_;
};

// Reads the file from disk for each piece instead of keeping it in memory, so it must stay in
// place while it is served. The size is taken once, on construction, which throws when the file
// does not exist.
class DiskFileContent final : public LoopbackHubServer::Content {
public:
    explicit DiskFileContent(const std::filesystem::path& file)
        : file_(file), size_(static_cast<std::int64_t>(std::filesystem::file_size(file))) {}
    std::int64_t size() const override { return size_; }
    std::string read(std::int64_t offset, std::size_t length) const override {
        std::ifstream stream(file_, std::ios::binary);
        stream.seekg(offset);
        std::string bytes(length, '\0');
        stream.read(bytes.data(), static_cast<std::streamsize>(length));
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
        return bytes;
    }

private:
    std::filesystem::path file_;
    std::int64_t size_;
};

// FNV-1a over the bytes, enough to tell versions of a test file apart.
std::string strongTag(std::string_view bytes, std::uint64_t salt) {
    // The salt makes equal bytes hash differently, so storing the same content again yields a new
    // tag.
    std::uint64_t hash = 1469598103934665603ull ^ salt;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return fmt::format("\"{:016x}\"", hash);
}

// "<repo>" and the rest after `marker` ("/resolve/" or "/tree/"), split into revision and path.
struct Address {
    std::string repo;
    std::string revision;
    std::string rest;
};

// With the prefix "/" and the marker "/resolve/", "/org/model/resolve/main/sub/a.json" splits into
// "org/model", "main" and "sub/a.json". The revision ends at the first slash, so it cannot contain
// one. With no slash after it the rest stays empty, as for the root of a listing.
std::optional<Address> splitAddress(std::string_view path, std::string_view prefix, std::string_view marker) {
    if (!path.starts_with(prefix))
        return std::nullopt;
    path.remove_prefix(prefix.size());
    const auto at = path.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    Address address{std::string(path.substr(0, at)), {}, {}};
    std::string_view tail = path.substr(at + marker.size());
    const auto slash = tail.find('/');
    address.revision = std::string(tail.substr(0, slash));
    if (slash != std::string_view::npos)
        address.rest = std::string(tail.substr(slash + 1));
    return address;
}

// Takes only the open-ended form: "bytes=400-" has 10 characters, so 10 - 7 = 3 digits are cut
// from position 6, giving 400. "bytes=0-99" and "bytes=-500" give nothing, and the caller then
// serves the whole file.
std::optional<std::int64_t> rangeStart(const LoopbackRequest& request) {
    const auto range = request.header("Range");
    if (!range || !range->starts_with("bytes=") || !range->ends_with("-"))
        return std::nullopt;
    const std::string digits = range->substr(6, range->size() - 7);
    if (digits.empty() || !std::ranges::all_of(digits, platform::isASCIIDigit))
        return std::nullopt;
    return std::stoll(digits);
}

} // namespace

void LoopbackHubServer::Response::setHeader(const std::string& name, std::string value) {
    removeHeader(name);
    headers.emplace_back(name, std::move(value));
}

void LoopbackHubServer::Response::removeHeader(const std::string& name) {
    std::erase_if(headers, [&](const auto& field) { return platform::sameHeaderName(field.first, name); });
}

// Replaces the whole body, so a range set up for the old content is dropped along with the old
// tag. A Content-Range or ETag meant for the new body must be set after this call.
void LoopbackHubServer::Response::setBody(std::string body, std::string contentType) {
    content = std::make_shared<StringContent>(std::move(body));
    begin = 0;
    end = content->size();
    removeHeader("Content-Range");
    removeHeader("ETag");
    setHeader("Content-Type", std::move(contentType));
}

LoopbackHubServer::LoopbackHubServer()
    : server_([this](const LoopbackRequest& request, LoopbackConnection& connection) {
          handle(request, connection);
      }) {}

void LoopbackHubServer::store(std::string_view repo, std::string path, std::shared_ptr<const Content> content,
                              HubFileOptions options, std::string_view revision) {
    std::lock_guard lock(mutex_);
    File file{std::move(content), std::move(options), {}};
    // A tag given in the options wins. The generated one covers at most the first 1 MiB, so a huge
    // file is not read in full, and the counter as salt sets apart files that begin alike.
    file.etag = file.options.etag.value_or(
        strongTag(file.content->read(
                      0, static_cast<std::size_t>(std::min<std::int64_t>(file.content->size(), 1 << 20))),
                  ++etagCounter_));
    repositories_[{std::string(repo), std::string(revision)}][std::move(path)] = std::move(file);
}

void LoopbackHubServer::addFile(std::string_view repo, std::string path, std::string content,
                                HubFileOptions options, std::string_view revision) {
    store(repo, std::move(path), std::make_shared<StringContent>(std::move(content)), std::move(options),
          revision);
}

void LoopbackHubServer::addGeneratedFile(std::string_view repo, std::string path, std::int64_t size,
                                         std::string_view revision) {
    store(repo, std::move(path), std::make_shared<GeneratedContent>(size), {}, revision);
}

void LoopbackHubServer::addFileOnDisk(std::string_view repo, std::string path,
                                      const std::filesystem::path& file, std::string_view revision) {
    store(repo, std::move(path), std::make_shared<DiskFileContent>(file), {}, revision);
}

void LoopbackHubServer::addFolder(std::string_view repo, const std::string& prefix,
                                  const std::filesystem::path& folder, std::string_view revision) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const auto relative = std::filesystem::relative(entry.path(), folder).generic_string();
        // With the prefix "m", the file "sub/a.bin" is stored as "m/sub/a.bin". Its bytes are read
        // now, so later changes on disk are not served.
        addFile(repo, prefix.empty() ? relative : prefix + "/" + relative, readFile(entry.path()), {},
                revision);
    }
}

void LoopbackHubServer::replaceFile(std::string_view repo, const std::string& path, std::string content,
                                    std::string_view revision) {
    HubFileOptions options;
    {
        std::lock_guard lock(mutex_);
        // Throws when the file was never added. The lock ends with this block because store takes
        // the same mutex again.
        options = repositories_.at({std::string(repo), std::string(revision)}).at(path).options;
    }
    options.etag.reset();
    addFile(repo, path, std::move(content), std::move(options), revision);
}

std::string LoopbackHubServer::generatedBytes(std::int64_t offset, std::size_t length) {
    // "abc...z" over and over, copied from one long period so that large files are served fast.
    static const std::string period = [] {
        std::string letters;
        for (std::size_t index = 0; index < 26 * 4096; ++index)
            letters += static_cast<char>('a' + index % 26);
        return letters;
    }();
    std::string bytes;
    bytes.reserve(length);
    while (bytes.size() < length) {
        // Offset 30 starts at 30 % 26 = 4, giving "efg...". An append that reaches the end of the
        // period leaves a position divisible by 26, so the next one starts at "a" and the sequence
        // has no seam, wherever a range begins.
        const auto start = static_cast<std::size_t>((offset + static_cast<std::int64_t>(bytes.size())) % 26);
        bytes.append(period, start, std::min(length - bytes.size(), period.size() - start));
    }
    return bytes;
}

void LoopbackHubServer::setPageSize(std::size_t entries) {
    std::lock_guard lock(mutex_);
    pageSize_ = entries;
}

// Queued tweaks are used up one per request for this path, in the order they were added.
void LoopbackHubServer::enqueue(const std::string& path, Tweak tweak) {
    std::lock_guard lock(mutex_);
    queued_[path].push_back(std::move(tweak));
}

void LoopbackHubServer::always(const std::string& path, Tweak tweak) {
    std::lock_guard lock(mutex_);
    persistent_[path] = std::move(tweak);
}

// Raising the number frees the connections held at this moment; one that stalls later notes the
// new number and waits for another call. The held threads notice by polling, so nothing is
// notified here.
void LoopbackHubServer::releaseStalls() {
    std::lock_guard lock(mutex_);
    ++releaseGeneration_;
}

// Waits until at least that many connections are held at once, so that a following releaseStalls
// finds them waiting. False when the timeout passes first.
bool LoopbackHubServer::waitForStalls(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return heldConnections_ >= count; });
}

std::vector<LoopbackRequest> LoopbackHubServer::requestsFor(std::string_view path) const {
    std::vector<LoopbackRequest> matching;
    for (auto& request : server_.requests()) {
        if (request.path == path)
            matching.push_back(std::move(request));
    }
    return matching;
}

std::string LoopbackHubServer::resolvePath(std::string_view repo, std::string_view path,
                                           std::string_view revision) {
    return fmt::format("/{}/resolve/{}/{}", repo, revision, path);
}

std::string LoopbackHubServer::treePath(std::string_view repo, std::string_view revision,
                                        std::string_view folder) {
    if (folder.empty())
        return fmt::format("/api/models/{}/tree/{}", repo, revision);
    return fmt::format("/api/models/{}/tree/{}/{}", repo, revision, folder);
}

void LoopbackHubServer::handle(const LoopbackRequest& request, LoopbackConnection& connection) {
    Response response =
        request.path.starts_with("/api/models/") ? listingResponse(request) : fileResponse(request);
    // The tweaks are taken out under the lock and run after it, so a tweak may itself call methods
    // that lock. The queued one goes first, and the persistent one then sees its changes.
    std::vector<Tweak> tweaks;
    {
        std::lock_guard lock(mutex_);
        if (auto queue = queued_.find(request.path); queue != queued_.end() && !queue->second.empty()) {
            tweaks.push_back(std::move(queue->second.front()));
            queue->second.pop_front();
        }
        if (auto tweak = persistent_.find(request.path); tweak != persistent_.end())
            tweaks.push_back(tweak->second);
    }
    for (const auto& tweak : tweaks)
        tweak(request, response);
    send(response, connection);
}

LoopbackHubServer::Response LoopbackHubServer::fileResponse(const LoopbackRequest& request) {
    Response response;
    const auto address = splitAddress(request.path, "/", "/resolve/");
    std::optional<File> file;
    {
        std::lock_guard lock(mutex_);
        if (address) {
            if (auto tree = repositories_.find({address->repo, address->revision});
                tree != repositories_.end()) {
                if (auto found = tree->second.find(address->rest); found != tree->second.end())
                    file = found->second;
            }
        }
    }
    if (!file) {
        response.status = 404;
        response.setBody("Entry not found", "text/plain");
        return response;
    }

    const std::int64_t size = file->content->size();
    response.content = file->content;
    response.end = size;
    response.setHeader("Content-Type", file->options.contentType);
    response.setHeader("ETag", file->etag);
    if (file->options.lastModified)
        response.setHeader("Last-Modified", *file->options.lastModified);
    response.setHeader("Accept-Ranges", "bytes");

    const auto start = rangeStart(request);
    const auto validator = request.header("If-Range");
    // A resuming client names the version it already has in If-Range. When neither the tag nor the
    // date matches, the range is ignored and the whole file goes out, so the client does not join
    // old bytes to new ones.
    const bool validatorMatches =
        !validator || *validator == file->etag || validator == file->options.lastModified;
    if (!start || !validatorMatches)
        return response;
    if (*start >= size) {
        response.status = 416;
        response.setBody("", "text/plain");
        response.setHeader("Content-Range", fmt::format("bytes */{}", size));
        return response;
    }
    response.status = 206;
    response.begin = *start;
    // For a size of 1000 and a start of 400 this reads "bytes 400-999/1000". The header's last
    // position is inclusive, while end stays 1000 and is exclusive, so 600 bytes follow.
    response.setHeader("Content-Range", fmt::format("bytes {}-{}/{}", *start, size - 1, size));
    return response;
}

LoopbackHubServer::Response LoopbackHubServer::listingResponse(const LoopbackRequest& request) {
    Response response;
    const auto address = splitAddress(request.path, "/api/models/", "/tree/");
    nlohmann::json entries = nlohmann::json::array();
    bool found = false;
    std::size_t pageSize = 0;
    {
        std::lock_guard lock(mutex_);
        pageSize = pageSize_;
        const auto tree =
            address ? repositories_.find({address->repo, address->revision}) : repositories_.end();
        if (tree != repositories_.end()) {
            // The added slash keeps the folder "sub" from also listing "sub2/a.json".
            const std::string prefix = address->rest.empty() ? "" : address->rest + "/";
            // A folder exists only through the files below it, so one without files ends in 404,
            // while the root of a stored repository counts as found at once.
            found = address->rest.empty();
            std::set<std::string> folders;
            for (const auto& [path, file] : tree->second) {
                if (!path.starts_with(prefix))
                    continue;
                found = true;
                const std::string rest = path.substr(prefix.size());
                if (const auto slash = rest.find('/'); slash != std::string::npos) {
                    const std::string folder = prefix + rest.substr(0, slash);
                    if (folders.insert(folder).second)
                        entries.push_back(
                            {{"type", "directory"}, {"oid", "0"}, {"size", 0}, {"path", folder}});
                    continue;
                }
                nlohmann::json entry{{"type", "file"}, {"oid", file.etag}, {"path", path}};
                // The option lets a listing disagree with the real size; a negative value leaves
                // the field out.
                const std::int64_t listed = file.options.listedSize.value_or(file.content->size());
                if (listed >= 0)
                    entry["size"] = listed;
                entries.push_back(std::move(entry));
            }
        }
    }
    if (!found) {
        response.status = 404;
        response.setBody(R"({"error":"Entry not found"})", "application/json");
        return response;
    }

    std::size_t cursor = 0;
    if (request.query.starts_with("cursor="))
        cursor = std::stoul(request.query.substr(7));
    nlohmann::json page = nlohmann::json::array();
    // With a page size of 2 and 5 entries, cursors 0, 2 and 4 give pages of 2, 2 and 1. At the
    // last one 4 + 2 is not below 5, so no Link follows. A page size of 0 puts everything on one
    // page.
    const std::size_t count = pageSize == 0 ? entries.size() : pageSize;
    for (std::size_t index = cursor; index < entries.size() && index < cursor + count; ++index)
        page.push_back(entries[index]);
    response.setBody(page.dump(), "application/json");
    if (cursor + count < entries.size())
        response.setHeader("Link",
                           fmt::format("<{}{}?cursor={}>; rel=\"next\"", baseURL(),
                                       request.target.substr(0, request.target.find('?')), cursor + count));
    return response;
}

void LoopbackHubServer::send(const Response& response, LoopbackConnection& connection) {
    // Nothing is sent, and the connection then closes, which the client sees as a request without
    // an answer.
    if (response.unanswered)
        return;
    auto headers = response.headers;
    // The full length is announced even when closeAfter will cut the body short, so the client can
    // tell that the transfer is incomplete.
    const std::int64_t length = response.content ? response.end - response.begin : 0;
    headers.emplace_back("Content-Length", std::to_string(length));
    if (!connection.sendHead(response.status, headers))
        return;
    std::int64_t sent = 0;
    bool stalled = false;
    while (sent < length) {
        // The limits count bytes of this answer, not file positions. With a length of 200000 and
        // stallAfter at 100000, pieces of 65536 and 34464 go out, the connection holds, and the
        // same two sizes follow after the release.
        std::int64_t limit = length;
        if (response.stallAfter && !stalled)
            limit = std::min(limit, *response.stallAfter);
        if (response.closeAfter)
            limit = std::min(limit, *response.closeAfter);
        if (sent == limit) {
            if (response.closeAfter && sent == *response.closeAfter)
                return;
            stalled = true;
            std::unique_lock lock(mutex_);
            // The number is noted under the same lock that counts this connection as held. A test
            // that sees the count and then calls releaseStalls therefore changes the number after
            // it was noted, and the release is not missed.
            const std::uint64_t generation = releaseGeneration_;
            ++heldConnections_;
            changed_.notify_all();
            lock.unlock();
            const bool released = connection.holdUntil([&] {
                std::lock_guard check(mutex_);
                return releaseGeneration_ != generation;
            });
            lock.lock();
            --heldConnections_;
            lock.unlock();
            if (!released)
                return;
            continue;
        }
        const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(limit - sent, sendChunkBytes));
        if (!connection.send(response.content->read(response.begin + sent, piece)))
            return;
        sent += static_cast<std::int64_t>(piece);
    }
}

} // namespace tamsel::testing

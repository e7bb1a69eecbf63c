/*
 * Serves real HTTP over loopback sockets to a test's handler. One acceptor thread waits on the
 * listening socket and a wake pipe, and gives each client its own thread, which parses one
 * request, records it, runs the handler and closes. The handler answers through a connection
 * object that shares the server's stop flag, so sends and holds end when the server goes down. One
 * mutex guards the recorded requests and the connection threads; the handler runs outside it, and
 * may run for several clients at once.
 */
#include "tests/Support/LoopbackHTTPServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Foundation/HexDigits.h"
#include "Platform/Net/HTTPHeaders.h"

namespace tamsel::testing {

namespace {

constexpr std::size_t maximumHeadBytes = 64 * 1024;
constexpr int holdPollMilliseconds = 5;

// Escapes that are not "%" and two hex digits stay as they are.
std::string percentDecoded(std::string_view text) {
    std::string result;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // Needs two characters after the sign: "%41" gives 4 * 16 + 1 = 65, "A", while a trailing
        // "%4" is copied unchanged.
        if (text[index] == '%' && index + 2 < text.size()) {
            const int high = platform::hex::digitValue(text[index + 1]);
            const int low = platform::hex::digitValue(text[index + 2]);
            if (high >= 0 && low >= 0) {
                result += static_cast<char>(high * 16 + low);
                index += 2;
                continue;
            }
        }
        result += text[index];
    }
    return result;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string_view reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Reads the head and the body (by Content-Length) of one request; absent when the client gives up.
std::optional<LoopbackRequest> readRequest(int socket) {
    std::string buffer;
    std::size_t headEnd = std::string::npos;
    char chunk[8192];
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        // Checked between reads, so the buffer can pass the limit by up to one chunk before the
        // request is dropped.
        if (buffer.size() > maximumHeadBytes)
            return std::nullopt;
        // Zero is the client closing its side; a negative result also covers the five-second
        // receive timeout set on accept.
        const ssize_t received = ::recv(socket, chunk, sizeof chunk, 0);
        if (received <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(received));
    }

    LoopbackRequest request;
    // The views into the buffer stay valid because later body bytes are appended to request.body,
    // not to the buffer.
    std::string_view head(buffer.data(), headEnd);
    request.head = std::string(head);
    const auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos)
        return std::nullopt;
    request.method = std::string(requestLine.substr(0, firstSpace));
    request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    // "/a%20b?x=1" gives the path "/a b" and the query "x=1". The cut comes before decoding, so an
    // escaped "%3F" stays part of the path.
    std::string_view pathPart = request.target;
    if (const auto question = pathPart.find('?'); question != std::string_view::npos) {
        request.query = std::string(pathPart.substr(question + 1));
        pathPart = pathPart.substr(0, question);
    }
    request.path = percentDecoded(pathPart);

    std::string_view fields =
        lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!fields.empty()) {
        const auto end = fields.find("\r\n");
        const std::string_view line = fields.substr(0, end);
        if (const auto colon = line.find(':'); colon != std::string_view::npos)
            request.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                         std::string(trimmed(line.substr(colon + 1))));
        fields = end == std::string_view::npos ? std::string_view() : fields.substr(end + 2);
    }

    std::size_t bodyLength = 0;
    if (const auto length = request.header("Content-Length"))
        bodyLength = std::stoul(*length);
    // The last read may have brought part of the body along with the head; only the rest, counted
    // by Content-Length, is awaited. Without that field the length is 0 and nothing more is read.
    request.body = buffer.substr(headEnd + 4);
    while (request.body.size() < bodyLength) {
        const ssize_t received = ::recv(socket, chunk, sizeof chunk, 0);
        if (received <= 0)
            return std::nullopt;
        request.body.append(chunk, static_cast<std::size_t>(received));
    }
    return request;
}

} // namespace

std::optional<std::string> LoopbackRequest::header(std::string_view name) const {
    for (const auto& [fieldName, value] : headers) {
        if (platform::sameHeaderName(fieldName, name))
            return value;
    }
    return std::nullopt;
}

bool LoopbackConnection::sendHead(int status,
                                  const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string head = fmt::format("HTTP/1.1 {} {}\r\n", status, reasonPhrase(status));
    for (const auto& [name, value] : headers)
        head += fmt::format("{}: {}\r\n", name, value);
    head += "Connection: close\r\n\r\n";
    return send(head);
}

// One call may take only part of the bytes, so the view shrinks until it is empty. An interrupted
// call is retried; any other error, including the five-second send timeout, ends in false.
bool LoopbackConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (stopping_)
            return false;
        // Without MSG_NOSIGNAL, a client that has left would end the whole test process with
        // SIGPIPE.
        const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The wait inside clientLeft paces this loop, so there is no separate sleep. Release is checked
// first and wins over a client that has left.
bool LoopbackConnection::holdUntil(const std::function<bool()>& released) {
    while (!stopping_) {
        if (released())
            return true;
        if (clientLeft())
            return false;
    }
    return false;
}

bool LoopbackConnection::clientLeft() const {
    // The request has been read in full, so anything readable now is the client closing its side.
    pollfd descriptor{socket_, POLLIN | POLLRDHUP, 0};
    const int ready = ::poll(&descriptor, 1, holdPollMilliseconds);
    return ready > 0 && (descriptor.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

LoopbackHTTPServer::LoopbackHTTPServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("loopback server: no socket");
    const int reuse = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("loopback server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error("loopback server: no pipe");
    }
    wakeRead_ = pipe[0];
    wakeWrite_ = pipe[1];
    // Started last because the thread uses the listener and the pipe straight away.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The order matters: the flag is set before the wake byte, so the acceptor sees it on waking, and
// the acceptor is joined first, so no connection thread can be added afterwards. The connection
// threads are joined outside the lock because serve needs it to record a request. A handler that
// keeps running delays the destructor.
LoopbackHTTPServer::~LoopbackHTTPServer() {
    stopping_ = true;
    const char wake = 1;
    (void)!::write(wakeWrite_, &wake, 1);
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& connection : connections)
        connection.join();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string LoopbackHTTPServer::baseURL() const {
    return fmt::format("http://127.0.0.1:{}", port_);
}

// Returns a copy, so connection threads can go on recording while the caller reads it.
std::vector<LoopbackRequest> LoopbackHTTPServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackHTTPServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void LoopbackHTTPServer::respond(LoopbackConnection& connection, int status, std::string_view body,
                                 std::vector<std::pair<std::string, std::string>> headers) {
    headers.emplace_back("Content-Length", std::to_string(body.size()));
    if (connection.sendHead(status, headers))
        connection.send(body);
}

void LoopbackHTTPServer::acceptLoop() {
    while (!stopping_) {
        // The poll has no timeout; the wake pipe is what ends the wait at shutdown.
        pollfd descriptors[2]{{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(descriptors, 2, -1) < 0)
            continue;
        if (stopping_)
            return;
        if ((descriptors[0].revents & POLLIN) == 0)
            continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A client that stops reading must not keep the server from shutting down.
        const timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::lock_guard lock(mutex_);
        // The thread owns the client socket and closes it once serve returns, answered or not.
        connections_.emplace_back([this, client] {
            serve(client);
            ::close(client);
        });
    }
}

void LoopbackHTTPServer::serve(int socket) {
    auto request = readRequest(socket);
    if (!request)
        return;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so a test can see a request whose answer is still held
        // back. Requests that could not be read in full are neither recorded nor answered.
        requests_.push_back(*request);
    }
    LoopbackConnection connection(socket, stopping_);
    handler_(*request, connection);
    ::shutdown(socket, SHUT_WR);
}

} // namespace tamsel::testing

#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tamsel::testing {

// One request as the loopback server received it.
struct LoopbackRequest {
    std::string method;
    // As sent: "/a/b?x=1", or the absolute form a client sends to a proxy.
    std::string target;
    // The target's path, percent-decoded, without the query.
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The request line and the fields exactly as received, for tests of bytes that parsing trims away.
    std::string head;

    // The first field of that name, compared without case.
    std::optional<std::string> header(std::string_view name) const;
};

// The connection a handler answers one request on. Every answer ends the connection.
class LoopbackConnection {
public:
    LoopbackConnection(int socket, const std::atomic<bool>& stopping)
        : socket_(socket), stopping_(stopping) {}

    // The status line and the fields; "Connection: close" is added. False once the client is gone.
    bool sendHead(int status, const std::vector<std::pair<std::string, std::string>>& headers);
    bool send(std::string_view bytes);
    // Holds the connection open without sending until `released` answers true (true), or the client
    // leaves or the server stops (false). `released` is polled every few milliseconds.
    bool holdUntil(const std::function<bool()>& released);

private:
    bool clientLeft() const;

    int socket_;
    const std::atomic<bool>& stopping_;
};

// An HTTP/1.1 server on 127.0.0.1 and an ephemeral port, one thread per connection, for tests that
// need a real server: nothing it serves ever leaves the machine.
class LoopbackHTTPServer {
public:
    using Handler = std::function<void(const LoopbackRequest&, LoopbackConnection&)>;

    explicit LoopbackHTTPServer(Handler handler);
    ~LoopbackHTTPServer();
    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>".
    std::string baseURL() const;
    std::vector<LoopbackRequest> requests() const;
    std::size_t requestCount() const;

    // Answers `status` with a plain-text body.
    static void respond(LoopbackConnection& connection, int status, std::string_view body,
                        std::vector<std::pair<std::string, std::string>> headers = {});

private:
    void acceptLoop();
    void serve(int socket);

    Handler handler_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<LoopbackRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace tamsel::testing

#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/Support/LoopbackHTTPServer.h"

namespace tamsel::testing {

// The maker's cloud service on 127.0.0.1, for tests of its client and the code above it: each path
// answers from a script the test gives it, and every request is kept as it arrived. A path without a
// script answers 404.
//
//   FakeCloudService service;
//   service.script("/v1/ask", {FakeCloudService::json(R"({"searches":[{"query":"budget"}]})"),
//                              FakeCloudService::json(R"({"answer":"In March [P1]."})")});
class FakeCloudService {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        // Holds the connection without a byte of answer until the client leaves or the service stops.
        bool never = false;
    };

    // A 200 with a JSON body, with the fields given besides its "Content-Type".
    static Answer json(std::string body, std::vector<std::pair<std::string, std::string>> headers = {});
    static Answer status(int status, std::string body = {});
    static Answer silence();

    FakeCloudService();

    // "http://127.0.0.1:<port>".
    std::string baseURL() const { return server_.baseURL(); }

    // Requests to `path` get these answers in order; the last one answers every request after it.
    void script(const std::string& path, std::vector<Answer> answers);

    std::vector<LoopbackRequest> requests() const { return server_.requests(); }
    // The requests that reached `path`, oldest first.
    std::vector<LoopbackRequest> requests(const std::string& path) const;

private:
    Answer next(const std::string& path);

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Answer>> scripts_;
    std::map<std::string, std::size_t> served_;
    LoopbackHTTPServer server_;
};

} // namespace tamsel::testing

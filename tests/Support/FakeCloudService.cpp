/*
 * Answers loopback HTTP requests from per-path scripts. The server's handler asks next() for each
 * answer and either sends it or holds the connection open. A mutex guards the scripts and their
 * counters, which the test and the handler share.
 */
#include "tests/Support/FakeCloudService.h"

#include <algorithm>

namespace tamsel::testing {

FakeCloudService::Answer FakeCloudService::json(std::string body,
                                                std::vector<std::pair<std::string, std::string>> headers) {
    headers.emplace_back("Content-Type", "application/json");
    return Answer{200, std::move(body), std::move(headers), false};
}

FakeCloudService::Answer FakeCloudService::status(int status, std::string body) {
    return Answer{status, std::move(body), {}, false};
}

FakeCloudService::Answer FakeCloudService::silence() {
    return Answer{0, {}, {}, true};
}

// `server_` is the last member, so the mutex and scripts exist before a request can arrive and
// outlive the server.
FakeCloudService::FakeCloudService()
    : server_([this](const LoopbackRequest& request, LoopbackConnection& connection) {
          const Answer answer = next(request.path);
          if (answer.never) {
              connection.holdUntil([] { return false; });
              return;
          }
          LoopbackHTTPServer::respond(connection, answer.status, answer.body, answer.headers);
      }) {}

void FakeCloudService::script(const std::string& path, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    scripts_[path] = std::move(answers);
    // A new script starts from its first answer, however many requests came before.
    served_[path] = 0;
}

std::vector<LoopbackRequest> FakeCloudService::requests(const std::string& path) const {
    std::vector<LoopbackRequest> matching;
    for (auto& request : server_.requests()) {
        if (request.path == path) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

FakeCloudService::Answer FakeCloudService::next(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto found = scripts_.find(path);
    if (found == scripts_.end() || found->second.empty()) {
        return status(404);
    }
    std::size_t& served = served_[path];
    // With two answers, requests one, two and three get answers 0, 1 and 1.
    const Answer answer = found->second[std::min(served, found->second.size() - 1)];
    ++served;
    return answer;
}

} // namespace tamsel::testing

#pragma once

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tamsel::cli {

// The Model Context Protocol server of `tamsel mcp`: JSON-RPC 2.0, one message per
// line, read-only access to the user's meetings and dictations through four tools.
// It answers the handshake generations ("initialize" with a negotiated version) and
// the per-request generation (the version named in each request's "_meta") side by
// side, keeps nothing between requests but the opened store, and sends nothing on its
// own.
struct MCPServer {
    MCPServer() = delete;

    // The versions the server knows, newest (the per-request one) first.
    static const std::vector<std::string>& versions();
    // The handshake versions: `versions` without the first.
    static const std::vector<std::string>& legacyVersions();

    // Serves standard input until it ends, answering on standard output. The store in
    // `dataDirectory` is opened read-only at the first tool call that needs it, and
    // again at the next call when that failed.
    static void run(const std::filesystem::path& dataDirectory, const std::string& version);
    // The same over any pair of streams; each answer is one line, flushed at once.
    static void run(const std::filesystem::path& dataDirectory, const std::string& version,
                    std::istream& input, std::ostream& output);
};

} // namespace tamsel::cli

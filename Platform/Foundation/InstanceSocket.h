#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The local socket in $XDG_RUNTIME_DIR on which the copy of the app that holds the one-per-user claim is
// reached, by a later launch or by the command-line tool. Only copies of the same user count. Nothing here
// blocks past its deadline: a copy that is stopped or hangs still has its socket, and a connection to it
// is queued and never read.
class InstanceSocket {
public:
    // $XDG_RUNTIME_DIR/<identifier>.instance; empty without a runtime folder (then there is no check).
    static std::filesystem::path path(std::string_view identifier);

    // Where the holder of the claim writes its process id, beside the socket.
    static std::filesystem::path holderFile(const std::filesystem::path& socket);
    // The process id the holder wrote, while a process of that id exists.
    static std::optional<std::int64_t> holder(const std::filesystem::path& socket);

    enum class Answer {
        // A copy of ours answered (or, for no message, took the connection).
        answered,
        // Nothing of ours listens: no socket, a stale one, another user's, or a copy that let the
        // connection go without answering.
        absent,
        // Something listens but did not answer before the deadline.
        silent,
    };
    // Connects without waiting and sends `message`, then waits until `deadline` for `reply`; with an empty
    // message a connection to a copy of ours is the answer.
    static Answer ask(const std::filesystem::path& socket, std::string_view message, std::string_view reply,
                      std::chrono::steady_clock::time_point deadline);
    // Whether a copy of ours listens on `socket`, even one that does not answer; asks nothing of it.
    static bool listens(const std::filesystem::path& socket);

    // Listens on `socket` without blocking, replacing a stale one that nobody listens on; the descriptor,
    // or -1 when the socket cannot be made.
    static int listen(const std::filesystem::path& socket);
    // Whether the process at the other end of a connected `descriptor` runs as this user.
    static bool peerIsUs(int descriptor);

    // The one request there is, and the answer of a copy that took it.
    static constexpr std::string_view reopenMessage = "reopen\n";
    static constexpr std::string_view reopenedReply = "reopened\n";
};

} // namespace platform

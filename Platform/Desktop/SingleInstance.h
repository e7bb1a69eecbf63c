#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace platform {

// One running copy of the app per user: the first listens on a local socket in $XDG_RUNTIME_DIR, and a
// later one hands it a reopen request instead of starting a second app. Both ends check that the peer
// runs as the same user; anything else on the socket is ignored. Use on the Qt application's thread.
class SingleInstance {
public:
    // $XDG_RUNTIME_DIR/<identifier>.instance; empty without a runtime folder (then there is no check).
    static std::filesystem::path socketPath(std::string_view identifier);

    // Asks the copy listening on `socket` to reopen; true when one of ours took the request.
    static bool requestReopen(const std::filesystem::path& socket);
    // Whether a copy of ours listens on `socket`; asks nothing of it.
    static bool isRunning(const std::filesystem::path& socket);

    // Listens on `socket`, replacing a stale one; `reopen` runs for every request of the same user.
    // listening() is false when the socket could not be made, and the app then runs unchecked.
    SingleInstance(std::filesystem::path socket, std::function<void()> reopen);
    // Stops listening and removes the socket.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool listening() const { return listener_ >= 0; }

    // The one request there is.
    static constexpr std::string_view reopenMessage = "reopen\n";

private:
    struct Peer;

    // Connects to a copy of ours on `socket`, sending `message` when it is not empty.
    static bool reach(const std::filesystem::path& socket, std::string_view message);
    void accept();
    void read(int descriptor);
    void drop(int descriptor);

    std::filesystem::path socket_;
    std::function<void()> reopen_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, std::unique_ptr<Peer>> peers_;
};

} // namespace platform

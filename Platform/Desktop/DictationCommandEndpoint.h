#pragma once

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <string>

#include "Platform/Input/DictationCommand.h"
#include "Platform/Log/Logger.h"

namespace platform {

class DictationCommandObject;

// The app's end of `tamsel dictation`: takes the app's bus name (its bundle identifier) on the session bus
// and serves DictationCommand's interface there. Each command of the same user is answered at once and
// handed to `handler` on the thread the endpoint was made on (the Qt application's, which must keep running
// its event loop); the handler must not block. Another user's is refused. Where another copy of the app
// holds the name already, this one serves nothing and says so in the log; the commands go to that copy.
class DictationCommandEndpoint {
public:
    enum class State {
        serving,
        // Another program holds the name.
        nameTaken,
        // No session bus, or the object could not be registered.
        unavailable,
    };

    DictationCommandEndpoint(std::string busName, std::function<void(DictationCommand)> handler,
                             QDBusConnection bus = QDBusConnection::sessionBus());
    // Gives the name back.
    ~DictationCommandEndpoint();
    DictationCommandEndpoint(const DictationCommandEndpoint&) = delete;
    DictationCommandEndpoint& operator=(const DictationCommandEndpoint&) = delete;

    State state() const { return state_; }

private:
    QDBusConnection bus_;
    const std::string busName_;
    std::unique_ptr<DictationCommandObject> object_;
    State state_ = State::unavailable;
    const Logger logger_{"com.tamselvoice", "dictation"};
};

} // namespace platform

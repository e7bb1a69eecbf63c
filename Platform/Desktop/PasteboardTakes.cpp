#include "Platform/Desktop/PasteboardTakes.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QMimeData>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "Platform/Desktop/X11/X11SelectionRequests.h"

namespace platform {

struct PasteboardTakes::State {
    // The latest write whose text was taken; read from any thread.
    std::atomic<std::int64_t> latestTaken = -1;
    // The rest on the application's thread only.
    bool ownRead = false;
    // While Qt answers another X client's request: whether that client's window is active, and whether
    // it is the window manager.
    std::optional<bool> answering;
    bool answeringManager = false;

    // The latest write whose text the window manager read, and how often it read it.
    std::mutex managerMutex;
    std::condition_variable managerRead;
    std::int64_t managerReadWrite = -1;
    int managerReads = 0;
};

namespace {

// Data of one write that notes the reads of its text.
class TakenData final : public QMimeData {
public:
    TakenData(std::shared_ptr<PasteboardTakes::State> state, std::int64_t write)
        : state_(std::move(state)), write_(write) {}

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        // Qt reads data on the application's thread only, so no other thread moves it meanwhile.
        if (format.startsWith(QStringLiteral("text/")) && !state_->ownRead &&
            state_->answering.value_or(true) && state_->latestTaken.load() < write_) {
            state_->latestTaken.store(write_);
        }
        if (format.startsWith(QStringLiteral("text/")) && !state_->ownRead && state_->answeringManager) {
            {
                std::lock_guard lock(state_->managerMutex);
                if (state_->managerReadWrite < write_) {
                    state_->managerReadWrite = write_;
                    state_->managerReads = 0;
                }
                if (state_->managerReadWrite == write_) {
                    ++state_->managerReads;
                }
            }
            state_->managerRead.notify_all();
        }
        return QMimeData::retrieveData(format, type);
    }

private:
    const std::shared_ptr<PasteboardTakes::State> state_;
    const std::int64_t write_;
};

} // namespace

// Qt answers a request right after the filter has seen it, within the handling of that one event, so
// the request's client holds from there until the next event.
class PasteboardTakes::RequestFilter final : public QAbstractNativeEventFilter {
public:
    RequestFilter(std::shared_ptr<State> state, X11SelectionRequests requests)
        : state_(std::move(state)), requests_(requests) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == QByteArrayLiteral("xcb_generic_event_t")) {
            state_->answering = requests_.fromFocusedClient(message);
            state_->answeringManager = requests_.fromWindowManager(message).value_or(false);
        }
        return false;
    }

private:
    const std::shared_ptr<State> state_;
    const X11SelectionRequests requests_;
};

PasteboardTakes::PasteboardTakes(X11SelectionRequests::Selection selection)
    : state_(std::make_shared<State>()) {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr || x11->connection() == nullptr) {
        return;
    }
    filter_ = std::make_unique<RequestFilter>(
        state_, X11SelectionRequests(x11->display(), x11->connection(), selection));
    application->installNativeEventFilter(filter_.get());
}

PasteboardTakes::~PasteboardTakes() {
    if (filter_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
    }
}

bool PasteboardTakes::canTell() const {
    return filter_ != nullptr;
}

QMimeData* PasteboardTakes::newData(std::int64_t write) const {
    return new TakenData(state_, write);
}

bool PasteboardTakes::taken(std::int64_t write) const {
    return state_->latestTaken.load() >= write;
}

bool PasteboardTakes::awaitWindowManagerReads(std::int64_t write, int reads,
                                              std::chrono::milliseconds patience) const {
    if (!canTell()) {
        return false;
    }
    std::unique_lock lock(state_->managerMutex);
    state_->managerRead.wait_for(lock, patience, [&] {
        return state_->managerReadWrite > write ||
               (state_->managerReadWrite == write && state_->managerReads >= reads);
    });
    return state_->managerReadWrite == write && state_->managerReads >= reads;
}

PasteboardTakes::OwnRead::OwnRead(const PasteboardTakes& takes) : takes_(takes) {
    takes_.state_->ownRead = true;
}

PasteboardTakes::OwnRead::~OwnRead() {
    takes_.state_->ownRead = false;
}

} // namespace platform

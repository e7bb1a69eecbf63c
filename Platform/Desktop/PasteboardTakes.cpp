#include "Platform/Desktop/PasteboardTakes.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QMimeData>

#include <atomic>
#include <optional>

#include "Platform/Desktop/X11/X11SelectionRequests.h"

namespace platform {

struct PasteboardTakes::State {
    // The latest write whose text was taken; read from any thread.
    std::atomic<std::int64_t> latestTaken = -1;
    // The rest on the application's thread only.
    bool ownRead = false;
    // While Qt answers another X client's request: whether that client's window is active.
    std::optional<bool> answering;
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

PasteboardTakes::OwnRead::OwnRead(const PasteboardTakes& takes) : takes_(takes) {
    takes_.state_->ownRead = true;
}

PasteboardTakes::OwnRead::~OwnRead() {
    takes_.state_->ownRead = false;
}

} // namespace platform

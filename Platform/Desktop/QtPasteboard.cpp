#include "Platform/Desktop/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QThread>

#include "Platform/Desktop/PasteboardTakes.h"

namespace platform {
namespace {

// Runs `job` on the application's thread and waits for it; at once when already there.
template <class Job> void onApplicationThread(Job job) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    if (QThread::currentThread() == application->thread()) {
        job();
        return;
    }
    QMetaObject::invokeMethod(application, job, Qt::BlockingQueuedConnection);
}

QClipboard* applicationClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

QClipboard::Mode modeOf(QtPasteboard::Selection selection) {
    return selection == QtPasteboard::Selection::primary ? QClipboard::Selection : QClipboard::Clipboard;
}

} // namespace

// Counts the clipboard's changes, and notes who takes the text of our writes, for as long as it lives; on
// the application's thread.
struct QtPasteboard::Watcher {
    explicit Watcher(Selection selection)
        : takes(selection == Selection::primary ? X11SelectionRequests::Selection::primary
                                                : X11SelectionRequests::Selection::clipboard) {}

    QObject context;
    PasteboardTakes takes;
    // A write of ours is counted once, by the write itself, not again by the change it reports.
    bool writing = false;
};

QtPasteboard::QtPasteboard(Selection selection)
    : selection_(selection), changeCount_(std::make_shared<std::atomic<std::int64_t>>(0)),
      watcher_(std::make_unique<Watcher>(selection)) {
    if (QClipboard* clipboard = applicationClipboard()) {
        QObject::connect(clipboard, &QClipboard::changed, &watcher_->context,
                         [count = changeCount_, watcher = watcher_.get(),
                          mode = modeOf(selection)](QClipboard::Mode changed) {
                             if (changed == mode && !watcher->writing) {
                                 ++*count;
                             }
                         });
    }
}

QtPasteboard::~QtPasteboard() {
    // Only the application's thread may take its event filter off that thread's list.
    onApplicationThread([this] { watcher_.reset(); });
}

std::vector<PasteboardItem> QtPasteboard::items() {
    std::vector<PasteboardItem> items;
    onApplicationThread([&items, this, mode = modeOf(selection_)] {
        const PasteboardTakes::OwnRead ownRead(watcher_->takes);
        QClipboard* clipboard = applicationClipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData(mode) : nullptr;
        if (data == nullptr) {
            return;
        }
        PasteboardItem item;
        for (const QString& format : data->formats()) {
            // Formats whose data cannot be fetched are left behind.
            const QByteArray bytes = data->data(format);
            if (!bytes.isEmpty()) {
                item.types.emplace_back(format.toStdString(), bytes.toStdString());
            }
        }
        if (!item.types.empty()) {
            items.push_back(std::move(item));
        }
    });
    return items;
}

void QtPasteboard::write(const std::vector<PasteboardItem>& items) {
    onApplicationThread([&items, this, mode = modeOf(selection_)] {
        QClipboard* clipboard = applicationClipboard();
        if (clipboard == nullptr) {
            return;
        }
        const std::int64_t write = ++*changeCount_;
        watcher_->writing = true;
        if (items.empty()) {
            clipboard->clear(mode);
            watcher_->writing = false;
            return;
        }
        QMimeData* data = watcher_->takes.newData(write);
        for (const PasteboardItem& item : items) {
            for (const auto& [type, bytes] : item.types) {
                const QString format = QString::fromStdString(type);
                if (data->hasFormat(format)) {
                    continue;
                }
                // An HTML fragment goes in as Qt's own HTML form, which X11 programs ask for as text/html.
                if (type == Pasteboard::htmlType) {
                    data->setHtml(QString::fromStdString(bytes));
                    continue;
                }
                data->setData(format, QByteArray::fromStdString(bytes));
                // Applications ask for text by the X11 text targets, which Qt offers for its own text.
                if (type == Pasteboard::plainTextType && !data->hasFormat(QStringLiteral("text/plain"))) {
                    data->setText(QString::fromStdString(bytes));
                }
            }
        }
        clipboard->setMimeData(data, mode);
        watcher_->writing = false;
    });
}

std::int64_t QtPasteboard::changeCount() {
    return changeCount_->load();
}

std::optional<bool> QtPasteboard::textTaken(std::int64_t changeCount) {
    if (!watcher_->takes.canTell()) {
        return std::nullopt;
    }
    return watcher_->takes.taken(changeCount);
}

bool QtPasteboard::awaitWindowManagerReads(std::int64_t changeCount, int reads,
                                           std::chrono::milliseconds patience) const {
    return watcher_->takes.awaitWindowManagerReads(changeCount, reads, patience);
}

} // namespace platform

// Showing files in the file manager against a stand-in for org.freedesktop.FileManager1 on a private
// bus: ShowItems gets the first file's file:// URI; with no files, or with no file manager on the bus, the
// folder is opened instead.
#include "Platform/Desktop/FreedesktopFileViewer.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

namespace platform {
namespace {

const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// Records every ShowItems call and answers it as a file manager does, with an empty reply.
class RecordingFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    // Qt hands every call on the registered path to this method in the thread the object lives in,
    // the fixture's worker thread. Returning false leaves a call unhandled, so Qt answers it with
    // an error and it is not recorded.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != fileManagerName || message.member() != QStringLiteral("ShowItems")) {
            return false;
        }
        {
            // Calls are written on the worker thread and read on the test thread. The inner scope
            // releases the lock before the reply is sent.
            std::lock_guard lock(mutex);
            const QList<QVariant> arguments = message.arguments();
            // value() gives an invalid QVariant for a missing argument, so a call with too few
            // arguments is still recorded, with empty fields, and the signature shows what was
            // really sent.
            calls.push_back(
                {arguments.value(0).toStringList(), arguments.value(1).toString(), message.signature()});
        }
        return connection.send(message.createReply());
    }

    struct Call {
        QStringList uris;
        QString startupID;
        QString signature;
    };
    // Returns a copy made under the lock, so the test can inspect it while further calls arrive.
    std::vector<Call> recorded() {
        std::lock_guard lock(mutex);
        return calls;
    }

    std::mutex mutex;
    std::vector<Call> calls;
};

class FreedesktopFileViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAMSEL_START_OR_SKIP(bus_, tamsel::testing::PrivateBus);
        // The name must differ from the file manager's: connectToBus hands back the existing
        // connection when a name is already in use.
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "file-viewer-client"));
        ASSERT_TRUE(client_->isConnected());
        // In place of a real folder opener, the viewer gets one that only notes the URL.
        viewer_ = std::make_unique<FreedesktopFileViewer>(
            *client_, [this](const QUrl& folder) { opened_.push_back(folder.toString()); });
        std::ofstream(you_) << "RIFF";
        std::ofstream(others_) << "RIFF";
    }

    void TearDown() override {
        // The thread runs only in tests that called startFileManager; without its event loop the
        // blocking call below would never return.
        if (thread_.isRunning()) {
            QMetaObject::invokeMethod(
                fake_, [this] { manager_->unregisterObject(fileManagerPath); }, Qt::BlockingQueuedConnection);
            thread_.quit();
            thread_.wait();
        }
        // The thread has finished by now, so no call can still be running in the object. In tests
        // without a file manager the pointer is null and this does nothing.
        delete fake_;
        viewer_.reset();
        client_.reset();
        manager_.reset();
        // Qt keeps named connections for the whole process. Dropping both names lets the next test
        // connect to its own bus instead of getting this one back.
        QDBusConnection::disconnectFromBus("file-viewer-client");
        QDBusConnection::disconnectFromBus("recording-file-manager");
    }

    void startFileManager() {
        manager_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "recording-file-manager"));
        ASSERT_TRUE(manager_->isConnected());
        fake_ = new RecordingFileManager();
        // With its own thread, the file manager can answer even while the test thread is blocked.
        fake_->moveToThread(&thread_);
        thread_.start();
        bool registered = false;
        // The blocking call returns only after the lambda has run, so capturing the local by
        // reference is sound.
        QMetaObject::invokeMethod(
            fake_, [&] { registered = manager_->registerVirtualObject(fileManagerPath, fake_); },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(registered);
        // The name is claimed last, so a client that finds it on the bus also finds the object
        // behind it.
        ASSERT_TRUE(manager_->registerService(fileManagerName));
    }

    // QCoreApplication keeps a reference to this count, so it is declared first and outlives the
    // application.
    int argc_ = 0;
    QCoreApplication application_{argc_, nullptr};
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<QDBusConnection> manager_;
    QThread thread_;
    RecordingFileManager* fake_ = nullptr;
    std::unique_ptr<FreedesktopFileViewer> viewer_;
    std::vector<QString> opened_;
    tamsel::testing::TemporaryDirectory folder_;
    std::filesystem::path you_ = folder_.path() / "Weekly sync you.wav";
    std::filesystem::path others_ = folder_.path() / "Weekly sync others.wav";
};

TEST_F(FreedesktopFileViewerTest, TheFileManagerIsAskedToShowTheFirstFileByItsURI) {
    startFileManager();
    viewer_->showFiles({you_, others_}, folder_.path());
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return !fake_->recorded().empty(); },
                                                    std::chrono::seconds(2)));
    const RecordingFileManager::Call call = fake_->recorded().at(0);
    // An array of strings, then a string: the URIs and the startup ID.
    EXPECT_EQ(call.signature, "ass");
    // One file, so that the file manager opens one window.
    ASSERT_EQ(call.uris.size(), 1);
    // The folder is encoded by Qt, as its path is not known beforehand, while the file name is
    // spelled out: "Weekly sync you.wav" becomes "Weekly%20sync%20you.wav".
    const std::string folder = QUrl::fromLocalFile(QString::fromStdString(folder_.path().string()))
                                   .toString(QUrl::FullyEncoded)
                                   .toStdString();
    EXPECT_EQ(call.uris[0].toStdString(), folder + "/Weekly%20sync%20you.wav");
    EXPECT_TRUE(call.uris[0].startsWith("file:///")) << call.uris[0].toStdString();
    EXPECT_EQ(call.startupID, "");
    // Give a wrong fallback every chance to happen.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_TRUE(opened_.empty());
}

TEST_F(FreedesktopFileViewerTest, WithoutFilesTheFolderIsOpened) {
    startFileManager();
    viewer_->showFiles({}, folder_.path());
    // Checked without processing events first: the folder has to be opened before showFiles
    // returns.
    EXPECT_EQ(opened_, std::vector<QString>{
                           QUrl::fromLocalFile(QString::fromStdString(folder_.path().string())).toString()});
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_TRUE(fake_->recorded().empty());
}

TEST_F(FreedesktopFileViewerTest, WithoutAFileManagerOnTheBusTheFolderIsOpened) {
    viewer_->showFiles({you_}, folder_.path());
    // Here the fallback may come after showFiles returns, so events are processed for up to two
    // seconds until it does.
    ASSERT_TRUE(
        tamsel::testing::processEventsUntil([&] { return !opened_.empty(); }, std::chrono::seconds(2)));
    EXPECT_EQ(opened_, std::vector<QString>{
                           QUrl::fromLocalFile(QString::fromStdString(folder_.path().string())).toString()});
}

} // namespace
} // namespace platform

#include "Platform/Desktop/QtPasteboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "tests/Desktop/X11/FocusedWindow.h"
#include "tests/Desktop/X11/X11TestServer.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace platform {
namespace {

// What another X program reads of the clipboard with `xclip -selection clipboard -t TARGET -o`; this
// process owns the selection, so its event loop runs until xclip is done.
std::string clipboardAsAnotherProgramReadsIt(const std::string& target, const std::filesystem::path& output) {
    const pid_t reader = tamsel::testing::spawnProcess(
        {"sh", "-c", "exec xclip -selection clipboard -t " + target + " -o > '" + output.string() + "'"});
    if (reader < 0) {
        return "(xclip did not start)";
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(reader, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            tamsel::testing::stopProcess(reader);
            return "(xclip timed out)";
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "(xclip failed)";
    }
    return tamsel::testing::readFile(output);
}

TEST(QtPasteboardTest, OtherProgramsReadTheHTMLFormAndTheText) {
    if (!tamsel::testing::programInstalled("xclip")) {
        GTEST_SKIP() << "xclip is not installed";
    }
    std::unique_ptr<tamsel::testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    tamsel::testing::ScopedEnvironment environment;
    environment.set("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "qt-pasteboard-test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    tamsel::testing::TemporaryDirectory directory;

    const std::string text = "# Weekly sync\nWith: Ana & Bo \u2022";
    const std::string html = "<meta charset=\"utf-8\"><h1>Weekly sync</h1><p>With: Ana &amp; Bo \u2022</p>";
    QtPasteboard pasteboard;
    pasteboard.write({PasteboardItem{{{Pasteboard::plainTextType, text}, {Pasteboard::htmlType, html}}}});

    const std::string targets = clipboardAsAnotherProgramReadsIt("TARGETS", directory.path() / "targets");
    EXPECT_NE(targets.find("text/html\n"), std::string::npos) << targets;
    EXPECT_NE(targets.find("UTF8_STRING\n"), std::string::npos) << targets;
    EXPECT_EQ(clipboardAsAnotherProgramReadsIt("text/html", directory.path() / "html"), html);
    EXPECT_EQ(clipboardAsAnotherProgramReadsIt("UTF8_STRING", directory.path() / "text"), text);

    // Read back in this process, the HTML form is there too.
    bool foundHTML = false;
    for (const PasteboardItem& item : pasteboard.items()) {
        for (const auto& [type, data] : item.types) {
            foundHTML = foundHTML || (type == Pasteboard::htmlType && data == html);
        }
    }
    EXPECT_TRUE(foundHTML);
}

PasteboardItem plainText(const std::string& text) {
    return PasteboardItem{{{Pasteboard::plainTextType, text}}};
}

// The application in front takes the text of a write by asking for it from its window, or by reading it
// in this process; a program that reads the clipboard from behind, as a clipboard history does, and the
// pasteboard's own snapshot do not count, and neither does a write's text taken before a later write.
TEST(QtPasteboardTest, TheTextCountsAsTakenByTheFocusedApplicationOrThisProcessOnly) {
    if (!tamsel::testing::programInstalled("xclip")) {
        GTEST_SKIP() << "xclip is not installed";
    }
    std::unique_ptr<tamsel::testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    tamsel::testing::ScopedEnvironment environment;
    environment.set("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "qt-pasteboard-test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    tamsel::testing::TemporaryDirectory directory;
    std::string whyNot;
    const auto focused = tamsel::testing::FocusedWindow::open(whyNot);
    ASSERT_NE(focused, nullptr) << whyNot;
    const auto ownerTurn = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };

    QtPasteboard pasteboard;
    pasteboard.write({plainText("dictated words")});
    const std::int64_t dictated = pasteboard.changeCount();
    EXPECT_EQ(pasteboard.textTaken(dictated), false);
    EXPECT_FALSE(pasteboard.items().empty());
    EXPECT_EQ(clipboardAsAnotherProgramReadsIt("UTF8_STRING", directory.path() / "history"),
              "dictated words");
    EXPECT_EQ(pasteboard.textTaken(dictated), false);
    EXPECT_EQ(focused->pasteClipboard(ownerTurn), "dictated words");
    EXPECT_EQ(pasteboard.textTaken(dictated), true);

    pasteboard.write({plainText("more words")});
    const std::int64_t more = pasteboard.changeCount();
    EXPECT_GT(more, dictated);
    EXPECT_EQ(pasteboard.textTaken(more), false);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "more words");
    EXPECT_EQ(pasteboard.textTaken(more), true);

    // The primary selection counts its own requests only.
    QtPasteboard primary(QtPasteboard::Selection::primary);
    primary.write({plainText("selected words")});
    pasteboard.write({plainText("copied words")});
    EXPECT_EQ(focused->pasteClipboard(ownerTurn), "copied words");
    EXPECT_EQ(primary.textTaken(primary.changeCount()), false);
}

// Only X11 tells the requests apart.
TEST(QtPasteboardTest, ElsewhereItCannotTellWhoTookTheText) {
    tamsel::testing::ScopedEnvironment environment;
    environment.set("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "qt-pasteboard-test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    QtPasteboard pasteboard;
    pasteboard.write({plainText("dictated words")});
    EXPECT_EQ(pasteboard.textTaken(pasteboard.changeCount()), std::nullopt);
}

} // namespace
} // namespace platform

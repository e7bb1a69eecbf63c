// The problem report: its body within 3000 characters, this run's recent log, the clipboard text, the
// mail link and the notice that outlives a second report by five seconds.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Audio/Permissions.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Log/LogStore.h"
#include "Platform/Testing/FakeAudioPermissions.h"
#include "Platform/Testing/FakeLinkOpener.h"
#include "Platform/Text/Graphemes.h"
#include "TamselVoice/State/ProblemReport.h"
#include "TamselVoice/State/ProblemReportEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

// Used both for measuring the fixed part and for the body under test, so that the two count the
// same header.
const std::vector<std::string> reportHeader{
    "Tamsel Voice 1.0 (7)",    "Debian GNU/Linux 12", "",
    "Accessibility: allowed",  "Microphone: allowed", "System Audio Recording: allowed",
    "Calendars: not asked yet"};

// The body's size without any log line.
std::size_t fixedReportSize() {
    // Measured rather than written as a number, so the cases below stay exactly at the limit when
    // the fixed text is reworded. The line feed after the log heading is already counted here.
    return platform::graphemeCount(ProblemReport::body(reportHeader, "Indicator: unavailable", {}));
}

TEST(ProblemReportBodyTest, KeepsLogLinesWhileTheBodyFitsAndDropsTheOldestOtherwise) {
    const std::size_t fixed = fixedReportSize();
    // Two lines and the line feed between them fill the body to the limit exactly, then one past it.
    struct BodyCase {
        std::size_t total;
        std::size_t linesKept;
    };
    for (const BodyCase& bodyCase : {BodyCase{3000, 2}, BodyCase{3001, 1}}) {
        // Of the total, 1 is the line feed between the lines and 10 is the length of "second lin".
        // If the fixed part had 300 characters, a total of 3000 would leave 2689 for the first
        // line and 3001 would leave 2690. The sizes are unsigned, so the fixed part must not
        // exceed 2989.
        const std::size_t firstLength = bodyCase.total - fixed - 1 - 10;
        // "é" as e + U+0301 is one character of two code points: the limit counts characters.
        std::string first;
        for (std::size_t index = 0; index < firstLength; ++index) {
            first += "e\u0301";
        }
        const std::string body =
            ProblemReport::body(reportHeader, "Indicator: unavailable", {first, "second lin"});
        // The ending tells the cases apart. With one line kept, the newer line follows the heading
        // directly, which shows that the older one went and that it went whole.
        EXPECT_EQ(
            body.ends_with(bodyCase.linesKept == 2 ? first + "\nsecond lin" : "Recent log:\nsecond lin"),
            true)
            << bodyCase.total;
        EXPECT_LE(platform::graphemeCount(body), 3000u);
    }
}

TEST(ProblemReportBodyTest, LaysOutTheNoticeHeaderIndicatorAndLog) {
    // The exact text, line feeds included: the two leading ones leave room to write above the
    // notice, and an empty line parts the header, the indicator and the log.
    EXPECT_EQ(
        ProblemReport::body({"a", "b"}, "Indicator v1 UTC=x\nmore", {"one", "two"}),
        "\n\n\u2014 Describe what happened above this line. Nothing you dictated or recorded is included. "
        "\u2014\n\na\nb\n\nIndicator v1 UTC=x\nmore\n\nRecent log:\none\ntwo");
    // Without log lines the body ends with the heading and its line feed; an oversized header stays whole.
    EXPECT_TRUE(ProblemReport::body({"a"}, "i", {}).ends_with("\n\nRecent log:\n"));
    // The header alone is longer than the limit, which leaves no room even for one short log line.
    const std::string huge(4000, 'h');
    EXPECT_EQ(ProblemReport::body({huge}, "i", {"Log unavailable: gone"}).find("Log unavailable"),
              std::string::npos);
}

// The process log written into a private folder for the test.
class ReportLogTest : public ::testing::Test {
protected:
    // The shared configuration is copied into saved_ before two of its fields are changed, so the
    // destructor can put back what was there. Both folder_ and saved_ are ready by the time this
    // body runs.
    ReportLogTest() : saved_(platform::LogStore::shared().configuration()) {
        platform::LogStore::Configuration configuration = saved_;
        configuration.fileDirectory = folder_.path();
        configuration.writesRing = false;
        platform::LogStore::shared().setConfiguration(configuration);
    }
    // This runs before the members are destroyed, so the shared store has its former folder back
    // while folder_ still exists.
    ~ReportLogTest() override { platform::LogStore::shared().setConfiguration(saved_); }

    // A larger secondsAgo gives an older entry. Ages count from now_, which is taken once and also
    // passed to recentLog, so a slow test run does not shift them.
    void record(const std::string& subsystem, const std::string& message, int processID, double secondsAgo) {
        platform::LogStore::shared().record(platform::LogEntry{now_.addingSeconds(-secondsAgo),
                                                               platform::LogType::notice, subsystem, "app",
                                                               message, processID});
    }

    tamsel::testing::TemporaryDirectory folder_;
    platform::LogStore::Configuration saved_;
    platform::Date now_ = platform::Date::now();
    int self_ = static_cast<int>(::getpid());
};

TEST_F(ReportLogTest, HoldsTheNewestThirtyOfThisRunsAppEntriesOldestFirst) {
    for (int index = 0; index < 45; ++index) {
        record("com.tamselvoice", "line " + std::to_string(index), self_, 100 - index);
    }
    // Each of these three entries has one thing against it: the subsystem, the process ID or the
    // age. The first two are newer than all numbered lines and would push some of them out. The
    // third is the oldest but is written last, so choosing by position in the log alone would take
    // it.
    record("com.tamselvoice.other", "other subsystem", self_, 5);
    record("com.tamselvoice", "earlier run", self_ + 1, 4);
    record("com.tamselvoice", "too old", self_, 1801);
    const std::vector<std::string> lines =
        ProblemReport::recentLog(platform::LogStore::shared(), now_, self_);
    ASSERT_EQ(lines.size(), 30u);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        // "HH:mm:ss app line N"
        ASSERT_EQ(line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ', true) << line;
        EXPECT_EQ(line.substr(9), "app line " + std::to_string(15 + index));
    }
}

TEST_F(ReportLogTest, AnUnreadableLogIsOneLine) {
    // A folder takes the place of the log file, so reading it as a file fails even for a user whom
    // file permissions would not stop.
    std::filesystem::create_directories(folder_.path() / "tamsel.log");
    const std::vector<std::string> lines =
        ProblemReport::recentLog(platform::LogStore::shared(), now_, self_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Log unavailable: ")) << lines[0];
}

// Reports sent from a test state: fake permissions, a scripted log, a private clipboard and a fake mail
// opener.
class ProblemReportSendTest : public AppStateTest {
protected:
    ProblemReportSendTest() {
        // With no hook the indicator section is a fixed line, so the expected body can be written
        // out in full.
        ProblemReport::setIndicator(nullptr);
        permissions_->setMicrophoneAuthorization(platform::CaptureAuthorization::denied);
        ProblemReport::setEnvironment({
            [] { return true; },
            permissions_,
            [] { return false; },
            [this] { return log_; },
            pasteboard_,
            links_,
            &defaults_,
            [] {
                return std::vector<std::string>{"Tamsel Voice ? (?)", "Debian GNU/Linux 12", ""};
            },
        });
    }
    // The environment holds a lambda that captures this and the address of defaults_. It is
    // emptied before the fixture goes, because a later report would otherwise reach through
    // dangling pointers.
    ~ProblemReportSendTest() override { ProblemReport::setEnvironment({}); }

    // The callback writes to the local url by reference, so settle() has to come before the
    // return. A callback that never ran and one that was given no link both come back as an empty
    // optional.
    std::optional<std::string> send() {
        std::optional<std::string> url;
        ProblemReport::send(state_, true, [&](std::optional<std::string> link) { url = std::move(link); });
        settle();
        return url;
    }

    // Gives an empty string for an empty clipboard. An item that is there must hold at least one
    // type, since front() on an empty list is undefined.
    std::string clipboard() const {
        const std::vector<platform::PasteboardItem> items = pasteboard_->items();
        return items.empty() ? std::string() : items.front().types.front().second;
    }

    std::shared_ptr<platform::FakeAudioPermissions> permissions_ =
        std::make_shared<platform::FakeAudioPermissions>();
    // The second line holds spaces, &, =, % and ?, which would cut or distort the body in the mail
    // link if they were not percent-encoded.
    std::vector<std::string> log_{"12:00:00 app launched", "12:00:01 dictation a & b = 100% ?"};
    std::shared_ptr<platform::Pasteboard> pasteboard_ = platform::Pasteboard::installed();
    std::shared_ptr<platform::FakeLinkOpener> links_ = std::make_shared<platform::FakeLinkOpener>();
};

TEST_F(ProblemReportSendTest, TheClipboardAndTheMailLinkCarryTheSameBody) {
    // The report reads the address through the defaults_ pointer in its environment. Without this
    // entry it falls back to the default support address.
    defaults_.set(ProblemReportEnvironment::supportAddressKey, nlohmann::json("help@example.org"));
    const std::optional<std::string> url = send();
    ASSERT_TRUE(url);
    // The first three lines come from the environment's header function and the report adds the
    // four permission lines after them. The denied microphone reads "not allowed".
    const std::string expectedBody = ProblemReport::body(
        {"Tamsel Voice ? (?)", "Debian GNU/Linux 12", "", "Accessibility: allowed", "Microphone: not allowed",
         "System Audio Recording: not allowed", "Calendars: not asked yet"},
        "Indicator: unavailable", log_);
    EXPECT_EQ(clipboard(), "Send to help@example.org\n" + expectedBody);
    // Exactly one draft is opened, with the same link that the callback received.
    ASSERT_EQ(links_->opened(), std::vector<std::string>{*url});
    const std::string prefix = "mailto:help@example.org?subject=Tamsel%20Voice%20problem%20report&body=";
    ASSERT_TRUE(url->starts_with(prefix));
    // Decoding gives back the whole body, line feeds and the dashes of the notice included, so
    // nothing is shortened to fit the link.
    EXPECT_EQ(
        QByteArray::fromPercentEncoding(QByteArray::fromStdString(url->substr(prefix.size()))).toStdString(),
        expectedBody);
    // Only the unreserved characters stay as they are.
    EXPECT_EQ(url->substr(prefix.size())
                  .find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
              std::string::npos);
    EXPECT_TRUE(QUrl::fromEncoded(QByteArray::fromStdString(*url), QUrl::StrictMode).isValid());
    EXPECT_EQ(state_.notice.get(), "Report copied. Paste it into an email to help@example.org");
}

TEST(ProblemReportMailLinkTest, TheAddressIsOneMailboxAndCanStartNoHeaderOfItsOwn) {
    struct AddressCase {
        std::string address;
        // What the link starts with; none when the address is refused.
        std::optional<std::string> start;
    };
    // The accepted addresses show the encoding: & becomes %26, and a literal %41 becomes %2541, so
    // that it is not read back as the letter A. Letters outside ASCII are encoded by their UTF-8
    // bytes, é as %C3%A9. A ? or & is accepted before the @ but refused after it. Also refused are
    // several mailboxes, display names, quotes, spaces, line breaks, empty parts between dots and
    // a missing side of the @.
    const std::vector<AddressCase> cases{
        {"help@example.org", "mailto:help@example.org?subject="},
        {"a&b+tag@example.org", "mailto:a%26b+tag@example.org?subject="},
        {"odd%41=x?@example.org", "mailto:odd%2541%3Dx%3F@example.org?subject="},
        {"o'neil!$*@example.org", "mailto:o'neil!$*@example.org?subject="},
        {"\u00E9lan@ex\u00E4mple.org", "mailto:%C3%A9lan@ex%C3%A4mple.org?subject="},
        {"help@example.org?bcc=other@example.net&x=", std::nullopt},
        {"help@example.org?bcc=other", std::nullopt},
        {"help@example.org&cc=other", std::nullopt},
        {"Help <help@example.org>", std::nullopt},
        {"a@example.org,b@example.org", std::nullopt},
        {"a@example.org,", std::nullopt},
        {"a@example.org\r\nBcc: b@example.org", std::nullopt},
        {"\"quoted\"@example.org", std::nullopt},
        {"a b@example.org", std::nullopt},
        {"a@exam ple.org", std::nullopt},
        {"a..b@example.org", std::nullopt},
        {".a@example.org", std::nullopt},
        {"a@example..org", std::nullopt},
        {"a@[127.0.0.1]", std::nullopt},
        {"@example.org", std::nullopt},
        {"a@", std::nullopt},
        {"plain", std::nullopt},
        {"", std::nullopt},
    };
    for (const AddressCase& item : cases) {
        const std::optional<std::string> link = ProblemReport::mailLink(item.address, "b");
        EXPECT_EQ(link.has_value(), item.start.has_value()) << item.address;
        if (link && item.start) {
            EXPECT_TRUE(link->starts_with(*item.start)) << *link;
            // One query: the subject and the body, nothing from the address.
            const QUrlQuery query(QUrl::fromEncoded(QByteArray::fromStdString(*link), QUrl::StrictMode));
            EXPECT_EQ(query.queryItems().size(), 2) << *link;
        }
    }
}

TEST_F(ProblemReportSendTest, AnAddressThatIsNotOneMailboxOpensNoDraftAndIsShownAsWritten) {
    const std::string address = "help@example.org?bcc=other@example.net&x=";
    defaults_.set(ProblemReportEnvironment::supportAddressKey, nlohmann::json(address));
    // The outer optional tells whether the callback ran and the inner one whether it was given a
    // link; send() of the fixture cannot tell these apart.
    std::optional<std::optional<std::string>> url;
    ProblemReport::send(state_, true, [&](std::optional<std::string> link) { url = link; });
    settle();
    ASSERT_TRUE(url.has_value());
    EXPECT_FALSE(url->has_value());
    // Refusing the address costs only the draft: the clipboard and the notice still carry the
    // address unchanged.
    EXPECT_TRUE(links_->opened().empty());
    EXPECT_TRUE(clipboard().starts_with("Send to " + address + "\n"));
    EXPECT_EQ(state_.notice.get(), "Report copied. Paste it into an email to " + address);
}

TEST_F(ProblemReportSendTest, ASecondReportKeepsTheNoticeFiveSecondsAfterIt) {
    const std::string notice = "Report copied. Paste it into an email to " +
                               std::string(ProblemReportEnvironment::defaultSupportAddress);
    // On the fake clock the first report is sent at 0 and the second at 3 seconds, which moves the
    // end of the notice from 5 to 8. At 6 it must still be there and at 8 it goes.
    send();
    ASSERT_EQ(state_.notice.get(), notice);
    // The clock may move only once the timer sleeps on it. A timer that began after the move would
    // count from the later time and end too late.
    ASSERT_TRUE(clock_->waitForSleepers(1));
    clock_->advance(std::chrono::seconds(3));
    send();
    ASSERT_TRUE(clock_->waitForSleepers(1));
    clock_->advance(std::chrono::seconds(3));
    // This real pause gives a timer that ended by mistake time to post its work, which settle()
    // then runs. Without it the check could pass just by coming too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    settle();
    EXPECT_EQ(state_.notice.get(), notice);
    clock_->advance(std::chrono::seconds(2));
    EXPECT_TRUE(settleUntil([&] { return !state_.notice.get().has_value(); }));
}

TEST_F(ProblemReportSendTest, ANoticeSetMeanwhileIsLeftAlone) {
    send();
    ASSERT_TRUE(clock_->waitForSleepers(1));
    // The report's timer may clear only its own notice, so it has to look at the current text when
    // the five seconds are over.
    state_.notice.set("Something else");
    clock_->advance(std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    settle();
    EXPECT_EQ(state_.notice.get(), "Something else");
}

} // namespace
} // namespace tamsel::app::testing

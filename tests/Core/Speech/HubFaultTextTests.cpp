// The texts a fault served by the model hub ends in: what the one who waits for a model reads, and what the
// download stack logs on the way there.
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Core/Speech/SpeechFailureCause.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "tests/Core/Speech/EngineTestSupport.h"
#include "tests/Support/ModelPinsFile.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LoopbackHubServer;
using testing::LoopbackRequest;

// The repository name goes into the expected texts of the 404 and 403 cases, so the constant must
// be the one both the hub and describe() are given.
constexpr const char* repository = "Ravensk/fault-coreml";
constexpr std::int64_t fileBytes = 3 << 20;

class HubFaultTextTest : public testing::EngineHubTest {
protected:
    // Downloads wait on the manual clock, not on real time, so a 15 s window or a back-off passes
    // when a test advances clock_.
    sonqua::DownloadContext context() { return {stop_.get_token(), &clock_}; }
    // A file of its own for a case, published.
    std::string publish(const std::string& name) {
        // The returned path is where a case attaches its fault. A name per case keeps a fault set
        // with always() from answering another case's requests.
        hub_.addGeneratedFile(repository, name, fileBytes);
        return LoopbackHubServer::resolvePath(repository, name);
    }

    // Fetches the file as the app's downloads do, with a 15-second stall window of 1 MiB, while `drive`
    // moves the clock; the failure, or none.
    std::exception_ptr fetch(const std::string& fileName, const std::function<void()>& drive) {
        // The download runs on a thread of its own because it blocks on the manual clock, which
        // the calling thread has to advance meanwhile.
        auto done = std::async(std::launch::async, [this, fileName] {
            try {
                sonqua::FileDownloader::ensure(
                    {fileName, fileBytes}, repository, folder_.path() / fileName, "main", std::nullopt,
                    sonqua::DownloadConfig(1800, 1 << 20, 15, 4), std::nullopt,
                    [this](std::int64_t written, std::int64_t) { bytesWritten_ = written; }, context());
            } catch (...) {
                // The failure travels back as a value, so done.get() does not rethrow it and the
                // case can turn it into text.
                return std::current_exception();
            }
            return std::exception_ptr();
        });
        // `drive` must let pass every wait the download makes: nothing moves the clock after it
        // returns, and get() then blocks until the download has ended.
        drive();
        return done.get();
    }
    // Lets each back-off of the retries pass.
    void passBackoffs(const std::vector<std::chrono::seconds>& waits) {
        for (const auto wait : waits) {
            // The sleeper has to be there before the clock moves. An advance made earlier would be
            // over before the back-off began, and the download would go on waiting.
            ASSERT_TRUE(clock_.waitForSleeperDue(wait));
            clock_.advance(wait);
        }
    }
    // The download stack's warnings, in order.
    std::vector<std::string> downloadWarnings() const {
        std::vector<std::string> lines;
        for (const auto& entry : capture_.entries()) {
            // What counts as a warning here is a line of this category logged with the error type.
            if (entry.category == "DownloadUtils" && entry.type == platform::LogType::error) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    // The warning of `file` that begins with `start`.
    std::string warningAbout(const std::string& file, const std::string& start) const {
        // The log holds the lines of all cases run so far, and "Download attempt 1" occurs for
        // quiet.bin and for short.bin, so the file name has to match too. The first match wins,
        // and "no warning" is a text no case expects.
        for (const std::string& line : downloadWarnings()) {
            if (line.starts_with(start) && line.find(file) != std::string::npos) {
                return line;
            }
        }
        return "no warning";
    }

    platform::ManualClock clock_;
    std::stop_source stop_;
    // Atomic because the progress callback writes it on the download's thread while the stalled
    // case polls it from the test's thread.
    std::atomic<std::int64_t> bytesWritten_ = 0;
    testing::TemporaryDirectory folder_;
    // The base fixture's capture is private and its speechLog() covers the engine's category, so
    // the download stack's lines are read from this one.
    platform::LogCapture capture_;
};

// Each fault, served by the hub, and the text it ends in: the user's for a failure, the log's line where the
// download goes on.
TEST_F(HubFaultTextTest, EachFaultIsToldByItsTrueCause) {
    // A null pointer means the fetch succeeded. That gives "no failure", which the stalled case
    // expects and which makes a failure case that wrongly succeeds readable.
    const auto describe = [](const std::exception_ptr& error, std::string_view model) {
        return error ? SpeechFailureCause::describe(error, repository, "/models", 0, model) : "no failure";
    };
    // `run` is called in the loop at the end, not while the table is built. The cases share one
    // hub, clock, folder and log, and run in table order.
    struct FaultCase {
        const char* name;
        std::function<std::string()> run;
        std::string text;
    };
    const std::vector<FaultCase> cases{
        {"a redirect loop",
         [&] {
             const std::string path = publish("loop.bin");
             // The file's path redirects to itself, so following Location never arrives. The empty
             // `drive` also shows that this failure comes without a back-off: a sleep on the
             // manual clock would never end. The 404 and 403 cases rely on the same.
             hub_.always(path, [target = hub_.baseURL() + path](const LoopbackRequest&,
                                                                LoopbackHubServer::Response& r) {
                 r.setBody("", "text/plain");
                 r.setStatus(302);
                 r.setHeader("Location", target);
             });
             return describe(fetch("loop.bin", [] {}), SpeechFailureCause::speechModel);
         },
         "The download of the speech model failed: The server redirected the request too many times."},
        {"the speaker-label model not served",
         [&] {
             // The model passed to describe() selects the wording: speakerModel gives "the model
             // that labels speakers", while the redirect case passes speechModel and reads "the
             // speech model".
             hub_.always(publish("missing.bin"), [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
                 r.setBody("{}", "application/json");
                 r.setStatus(404);
             });
             return describe(fetch("missing.bin", [] {}), SpeechFailureCause::speakerModel);
         },
         fmt::format(
             "The model hub does not serve {} (HTTP 404), so the model that labels speakers cannot be "
             "downloaded from it.",
             repository)},
        {"a refusal",
         [&] {
             hub_.always(publish("gated.bin"), [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
                 r.setBody("{}", "application/json");
                 r.setStatus(403);
             });
             return describe(fetch("gated.bin", [] {}), SpeechFailureCause::speechModel);
         },
         fmt::format(
             "The model hub refused the download of {} (HTTP 403). A later try may work; the app tries "
             "again by itself within 10 minutes.",
             repository)},
        {"a transfer that goes quiet for two windows",
         [&] {
             // The fault is enqueued for one response instead of set with always(), so the retry
             // gets the whole file and the download succeeds.
             hub_.enqueue(publish("quiet.bin"), [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
                 r.stallAfter = 3 << 19;
             });
             // With 3 << 19 = 1,572,864 bytes (1.5 MiB) sent, the first 15 s window passes its 1
             // MiB minimum and the second gets 0 bytes and fails. That makes the 30 s in the text,
             // and the last second is the back-off before the retry.
             const std::exception_ptr failure = fetch("quiet.bin", [&] {
                 ASSERT_TRUE(hub_.waitForStalls(1));
                 // The hub having stalled does not mean the client has counted the bytes yet. Were
                 // the clock moved before that, they could fall into the second window and the
                 // stall would not be found there.
                 ASSERT_TRUE(testing::waitUntil([&] { return bytesWritten_ == 3 << 19; }));
                 // The first window saw 1.5 MiB; the second sees nothing.
                 passBackoffs({15s, 15s, 1s});
             });
             // The quiet response is let go after the fetch has ended, so its remaining bytes
             // cannot rescue the first attempt.
             hub_.releaseStalls();
             EXPECT_EQ(describe(failure, SpeechFailureCause::speechModel), "no failure");
             return warningAbout("quiet.bin", "Download attempt 1");
         },
         "Download attempt 1 for quiet.bin failed: Download of quiet.bin stalled (no meaningful progress for "
         "30s); cancelled for retry. Retrying in 1.0s."},
        {"a body of another size",
         [&] {
             // Every attempt gets 4000 bytes where 3 << 20 = 3,145,728 are expected, so the
             // retries run through back-offs of 1, 2 and 4 s. The final failure is ignored, as the
             // case checks the first attempt's log line.
             hub_.always(publish("short.bin"), [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
                 r.setBody(std::string(4000, 'x'), "application/octet-stream");
             });
             fetch("short.bin", [&] { passBackoffs({1s, 2s, 4s}); });
             return warningAbout("short.bin", "Download attempt 1");
         },
         fmt::format(
             "Download attempt 1 for short.bin failed: Downloaded artifact for short.bin is invalid (size "
             "mismatch (expected {} bytes, got 4000)); refusing to cache it. Retrying in 1.0s.",
             fileBytes)},
        {"the voice-activity graph at another size than pinned",
         [&] {
             // A model set selected in the environment of the test run could lead the load to
             // other files than the export pinned below.
             home_.environment().unset(sonqua::LinuxModelSet::selectionVariable);
             const std::string exportRepo(sonqua::SileroVadExport::repository);
             const std::string graph(sonqua::SileroVadExport::entry().files.front().remotePath);
             testing::ModelPinsFile pins;
             // The pin is made from 5000 bytes and the hub serves 4000, which gives the two sizes
             // in the expected text.
             pins.pin(exportRepo, graph, std::string(5000, 'g'));
             hub_.addFile(exportRepo, graph, std::string(4000, 'g'));
             // The lambda refers to locals of this case, so done.get() must come before the
             // return. The exception is dropped because the log line is what is compared.
             auto done = std::async(std::launch::async, [&] {
                 try {
                     sonqua::ModelHub::loadModels(
                         sonqua::Repo::vad, {std::string(sonqua::ModelNames::VAD::sileroVadFile)},
                         folder_.path(), platform::ComputeUnits::cpuOnly, std::nullopt,
                         sonqua::DownloadConfig(1800, 0, 120, 4), {}, context());
                 } catch (...) {
                 }
             });
             passBackoffs({1s, 2s, 4s});
             done.get();
             return warningAbout(graph, "Load failed");
         },
         fmt::format(
             "Load failed because a downloaded file failed its checks and was not kept; preserving model "
             "cache. Downloaded artifact for {} is invalid (size mismatch (expected 5000 bytes, got "
             "4000)); refusing to cache it.",
             sonqua::SileroVadExport::entry().files.front().remotePath)},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and the trace names the case it
    // belongs to.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.text);
    }
}

} // namespace
} // namespace tamsel

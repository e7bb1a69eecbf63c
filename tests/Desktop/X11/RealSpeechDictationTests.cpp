// Dictation with the real recognizer, end to end: the dictation controller as the dictation-harness
// program with the app's own speech engine, which finds the Parakeet TDT v3 models in the model cache of
// the private data folder; a private desktop with an accessibility bus; an espeak-ng sentence as the
// microphone; the hold shortcut pressed and let go through XTest; the words pasted into a GTK 3 entry.
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Audio/Files/WavWriter.h"
#include "Core/Speech/ModelStore.h"
#include "Core/Store/ControlSocket.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/Date.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "tests/Desktop/Delivery/DeliveryTools.h"
#include "tests/Desktop/X11/HarnessProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PythonToolkits.h"
#include "tests/Support/RealParakeet.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/SpokenSpeech.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Support/WordErrorRate.h"
#include "tests/Support/X11Screen.h"

namespace tamsel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using Steady = std::chrono::steady_clock;

// X's keysym of the right Control key, the hold shortcut.
constexpr unsigned long rightControlKeysym = 0xffe4;
const std::string spokenSentence = "Please remember to buy fresh bread and milk on the way home";
// Silence before the sentence in the microphone's file, and after it: the tail outlasts any hold.
constexpr double leadSeconds = 0.5;
constexpr double tailSeconds = 20;
// Loading 650 MB of graphs and warming them up takes half a minute on a busy 2-core machine.
constexpr auto preparationPatience = 300s;
// Recognizing the sentence, with the paste after it, on the same machine.
constexpr auto recognitionPatience = 120s;
// Levels of the listening publications, in dB: the sentence is heard above the first, and the
// silence after it is below the second.
constexpr float speechLevel = -40;
constexpr float silenceLevel = -70;
// The longest chunk the microphone's fixture hands over at once: 1600 samples.
constexpr std::int64_t fixtureChunkMs = 100;

// Places the model folder `models` where the app's speech engine keeps its models, as a finished
// download leaves it; hard links where the file system allows, since the graphs are 650 MB.
void layIntoModelCache(const fs::path& models) {
    const fs::path cache =
        sonqua::MLModelConfigurationUtils::defaultModelsDirectory(ModelStore::speechRepo());
    fs::create_directories(cache.parent_path());
    std::error_code linked;
    fs::copy(models, cache, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
    if (linked) {
        fs::remove_all(cache);
        fs::copy(models, cache, fs::copy_options::recursive);
    }
}

// The sentence between its silences as the microphone's file; returns the seconds from the file's start
// to the sentence's end.
double writeSpokenFixture(const fs::path& file, const fs::path& scratch) {
    const std::vector<float> speech = testing::spokenSamplesTrimmed(scratch, spokenSentence);
    std::vector<float> samples(static_cast<std::size_t>(leadSeconds * 16000), 0.0f);
    samples.insert(samples.end(), speech.begin(), speech.end());
    const double speechEnd = static_cast<double>(samples.size()) / 16000;
    samples.resize(samples.size() + static_cast<std::size_t>(tailSeconds * 16000), 0.0f);
    WavWriter writer(file);
    writer.append(samples);
    writer.finish();
    return speech.empty() ? 0 : speechEnd;
}

// Reference words wrongly recognized, dropped or added.
std::size_t wordErrors(const std::vector<std::string>& reference, const std::vector<std::string>& heard) {
    std::size_t errors = 0;
    for (const testing::WordEdit& edit : testing::alignWords(reference, heard)) {
        errors += edit.kind == testing::WordEdit::Kind::match ? 0 : 1;
    }
    return errors;
}

std::int64_t millisecondsBetween(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

class RealSpeechDictationTest : public ::testing::Test {
protected:
    void TearDown() override { screen.closeScreen(); }

    // Holds the shortcut as a speaker does who lets go once done: until the listening publications have
    // heard the sentence, then silence for a while, and the microphone has played past the sentence's end
    // (`speechEnd` seconds into its file). The controller publishes a level only when it changes, so
    // silence shows as one silent level and nothing after it. False when that never comes.
    bool holdThroughTheSentence(testing::HarnessProcess& harness, double speechEnd) {
        // Taken before the key goes down and before it comes up: the controller's own times follow them.
        pressedAt = Steady::now();
        screen.pressKey(rightControlKeysym);
        const auto played = pressedAt + std::chrono::milliseconds(static_cast<int>(speechEnd * 1000) + 500);
        bool heard = false;
        bool finished = false;
        float level = 0;
        Steady::time_point changedAt = pressedAt;
        for (const auto deadline = pressedAt + 60s; !finished && Steady::now() < deadline;) {
            if (const std::string line = harness.line(100ms); !line.empty()) {
                const json state = json::parse(line, nullptr, false);
                if (!state.contains("listening")) {
                    ADD_FAILURE() << "while held: " << line;
                    break;
                }
                level = state["listening"]["level"].get<float>();
                heard = heard || level > speechLevel;
                changedAt = Steady::now();
            }
            const auto now = Steady::now();
            finished = heard && level < silenceLevel && now - changedAt >= 700ms && now >= played;
        }
        releasedWall = platform::Date::now();
        releasedAt = Steady::now();
        screen.releaseKey(rightControlKeysym);
        return finished;
    }

    std::unique_ptr<testing::PrivateDesktop> desktop;
    testing::X11Screen screen;
    Steady::time_point pressedAt;
    Steady::time_point releasedAt;
    platform::Date releasedWall;
};

TEST_F(RealSpeechDictationTest, AHeldShortcutTurnsASpokenSentenceIntoTextInAGtkEntryAndTheStoreTimesIt) {
    if (!testing::speechToolsInstalled()) {
        GTEST_SKIP() << "espeak-ng and sox are not installed";
    }
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3);
    const std::optional<fs::path> models = testing::realParakeetV3();
    if (!models) {
        GTEST_SKIP() << testing::realParakeetV3Repository << " is not reachable from this machine";
    }
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    ASSERT_TRUE(screen.openScreen(std::getenv("DISPLAY")));
    layIntoModelCache(*models);
    testing::TemporaryDirectory scratch;
    const fs::path microphone = scratch.path() / "sentence.wav";
    const double speechEnd = writeSpokenFixture(microphone, scratch.path());
    ASSERT_GT(speechEnd, leadSeconds) << "espeak-ng said nothing";
    testing::ScopedEnvironment environment;
    environment.set("TAMSEL_MIC_FIXTURE", microphone.string());

    testing::PipedProcess window({GTK_TEXT_WINDOW});
    ASSERT_EQ(window.line(30s), "ready");
    window.writeLine("focus-second");
    ASSERT_EQ(window.line(), "focused");
    // The harness reads the entry at the key's press once the window's tree is on the bus.
    ASSERT_TRUE(testing::waitUntil([] {
        const auto destination = json::parse(testing::probeDestination({"capture"}), nullptr, false);
        return destination.is_object() && destination["focus"] == "textField" &&
               destination["textBeforeCursor"] == "";
    }));

    // The engine goes the app's way to ready; the models are found in the cache, so nothing is fetched.
    testing::HarnessProcess harness({"--real-speech", "--no-cleanup"});
    std::vector<json> readiness;
    std::string line = harness.line(preparationPatience);
    for (; line.starts_with("speech: "); line = harness.line(preparationPatience)) {
        readiness.push_back(json::parse(line.substr(8)));
    }
    EXPECT_EQ(readiness, (std::vector<json>{
                             json::parse(R"({"missing":{}})"), json::parse(R"({"downloading":{"_0":0.0}})"),
                             json::parse(R"({"warming":{}})"), json::parse(R"({"ready":{}})")}));
    ASSERT_EQ(line, "ready");
    ASSERT_EQ(json::parse(harness.line()), json::parse(R"({"idle":{}})"));

    ASSERT_TRUE(holdThroughTheSentence(harness, speechEnd))
        << "the harness never heard the sentence and the silence after it";
    EXPECT_EQ(harness.nextOutcome(), json::parse(R"({"transcribing":{"stage":"speech"}})"));
    const auto transcribingSeenAt = Steady::now();
    const json outcome = harness.nextOutcome(recognitionPatience);
    const auto pastedSeenAt = Steady::now();
    ASSERT_TRUE(outcome.contains("pasted")) << outcome;

    EXPECT_EQ(harness.nextOutcome(), json::parse(R"({"idle":{}})"));
    harness.closeInput();
    EXPECT_EQ(harness.status(), 0);
    const platform::Date stoppedWall = platform::Date::now();

    const std::vector<Dictation> rows =
        Store::readOnlyAt(ControlSocket::supportDirectoryPath()).recentDictations(10, std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    const Dictation& row = rows[0];
    ASSERT_TRUE(row.cleanText.has_value());
    // The entry shows what the store says was pasted.
    std::string entry;
    for (const auto until = Steady::now() + 30s; entry != *row.cleanText && Steady::now() < until;) {
        line = window.line(1s);
        if (line.starts_with("entry: ")) {
            entry = json::parse(line.substr(7)).get<std::string>();
        }
    }
    EXPECT_EQ(entry, *row.cleanText);
    screen.screenshot("real-speech-dictation-gtk-entry");
    const std::vector<std::string> reference = testing::scoredWords(spokenSentence);
    const std::size_t errors = wordErrors(reference, testing::scoredWords(entry));
    std::printf("entry: \"%s\", %zu of %zu words wrong\n", entry.c_str(), errors, reference.size());
    EXPECT_LE(errors, 1u) << entry;
    EXPECT_EQ(outcome["pasted"]["chars"], entry.size()) << entry;
    EXPECT_LE(wordErrors(reference, testing::scoredWords(row.rawText)), 1u) << row.rawText;
    EXPECT_EQ(row.targetBundleID, "Gtk-text-window.py");
    EXPECT_FALSE(row.interrupted);
    EXPECT_EQ(row.cleanup, CleanupOutcome::notAttempted);
    // The recording holds the whole sentence and ends at the release: it began after the press, and the
    // microphone stopped before the harness said it was transcribing. The fixture hands each chunk over
    // as its time begins, so the recording may run one chunk past the moment it stopped.
    EXPECT_GE(row.durationMs, static_cast<std::int64_t>(speechEnd * 1000));
    EXPECT_LE(row.durationMs, millisecondsBetween(pressedAt, transcribingSeenAt) + fixtureChunkMs);
    // Both latencies run from the release to moments before the harness said pasted.
    ASSERT_TRUE(row.localMs.has_value());
    ASSERT_TRUE(row.pasteMs.has_value());
    EXPECT_GT(*row.localMs, 0);
    EXPECT_LE(*row.localMs, *row.pasteMs);
    EXPECT_LE(*row.pasteMs, millisecondsBetween(releasedAt, pastedSeenAt));
    // Made after the paste, before the harness ended; the store keeps milliseconds.
    EXPECT_GE(row.createdAt.secondsSince(releasedWall), static_cast<double>(*row.pasteMs) / 1000 - 0.002);
    EXPECT_LE(row.createdAt.secondsSince(stoppedWall), 0.002);
    std::printf("recorded %lld ms; text after %lld ms, pasted after %lld ms\n",
                static_cast<long long>(row.durationMs), static_cast<long long>(*row.localMs),
                static_cast<long long>(*row.pasteMs));
}

} // namespace
} // namespace tamsel

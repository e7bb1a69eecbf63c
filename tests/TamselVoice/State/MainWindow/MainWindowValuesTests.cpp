// The main window's small value rules: restored selections, calendar groups, the about page's facts.
#include "Platform/Foundation/Bundle.h"
#include "TamselVoice/State/MainWindow/AboutFacts.h"
#include "TamselVoice/State/MainWindow/CalendarGroups.h"
#include "TamselVoice/State/MainWindow/TextSelection.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// The start is limited to the text length first, then the length to what remains after it. {2, 30}
// in 10 characters keeps its start and gets 10 - 2 = 8; {12, 3} moves to 10 with nothing left to
// select; in an empty text everything becomes {0, 0}.
TEST(TextSelectionClip, FitsASavedRangeToTheCurrentText) {
    struct ClipCase {
        TextSelection saved;
        int textLength;
        TextSelection fitted;
    };
    for (const ClipCase& item : {
             ClipCase{{2, 3}, 10, {2, 3}},
             ClipCase{{2, 30}, 10, {2, 8}},
             ClipCase{{12, 3}, 10, {10, 0}},
             ClipCase{{10, 0}, 10, {10, 0}},
             ClipCase{{4, 2}, 0, {0, 0}},
         }) {
        EXPECT_EQ(TextSelection::clipped(item.saved, item.textLength), item.fitted)
            << item.saved.location << "+" << item.saved.length << " in " << item.textLength;
    }
}

CalendarInfo groupedCalendar(std::string id, std::string account) {
    return CalendarInfo{std::move(id), "Calendar " + id, std::move(account), 0x336699, true};
}

// Accounts are sorted by name, with capitals before small letters: Home, Work, work. Within Work,
// calendar 3 stays ahead of calendar 2 because the calendars keep their order in the input and are
// not sorted.
TEST(CalendarGroupsOf, GroupsByAccountInNameOrderKeepingTheListOrder) {
    const std::vector<CalendarInfo> calendars{groupedCalendar("3", "Work"), groupedCalendar("1", "Home"),
                                              groupedCalendar("2", "Work"), groupedCalendar("4", "work")};
    const std::vector<CalendarGroup> groups = CalendarGroups::of(calendars);
    ASSERT_EQ(groups.size(), 3U);
    EXPECT_EQ(groups[0], (CalendarGroup{"Home", {calendars[1]}}));
    EXPECT_EQ(groups[1], (CalendarGroup{"Work", {calendars[0], calendars[2]}}));
    // A name differing only in case is an account of its own.
    EXPECT_EQ(groups[2], (CalendarGroup{"work", {calendars[3]}}));
    EXPECT_TRUE(CalendarGroups::of({}).empty());
}

TEST(CalendarGroupsColor, SplitsTheHexIntoSrgbComponents) {
    // Each byte is divided by 255: FF gives 1, 80 is 128 and gives about 0.502, 00 gives 0.
    EXPECT_EQ(CalendarGroups::color(0xFF8000), (CalendarGroups::Color{1.0, 128.0 / 255, 0.0}));
    EXPECT_EQ(CalendarGroups::color(0x000000), (CalendarGroups::Color{0, 0, 0}));
}

// The two parts are replaced independently, so a known version keeps its number when only the
// build is missing.
TEST(AboutFactsVersion, ShowsAQuestionMarkForWhatTheBundleLacks) {
    EXPECT_EQ(AboutFacts::version(std::nullopt, std::nullopt), "Version ? (?)");
    EXPECT_EQ(AboutFacts::version("1.0", std::nullopt), "Version 1.0 (?)");
    EXPECT_EQ(AboutFacts::version("1.4.2", "87"), "Version 1.4.2 (87)");
}

TEST(AboutFactsVersion, ABuildTreeProgramShowsTheVersionItWasBuiltAs) {
    // The test program, like the app run from the build folder, has no Info.json beside it.
    ASSERT_FALSE(platform::Bundle::main().identifier());
    ASSERT_FALSE(std::string(platform::builtShortVersion()).empty());
    EXPECT_EQ(AboutFacts::mainVersion(), std::string("Version ") + platform::builtShortVersion() + " (" +
                                             platform::builtBuildVersion() + ")");
}

// Rows are checked by position, so reordering them breaks this test as much as rewording them
// does.
TEST(AboutFactsGroups, SayWhatStaysOnThisComputer) {
    const auto& groups = AboutFacts::groups();
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].title, "On this computer");
    EXPECT_EQ(groups[0].note, "nothing leaves");
    ASSERT_EQ(groups[0].rows.size(), 4U);
    // The models that run here, not the catalogue's.
    EXPECT_EQ(groups[0].rows[0].detail, "Parakeet TDT 0.6B v3 by NVIDIA");
    EXPECT_EQ(groups[0].rows[3].detail, "Parakeet CTC 0.6B by NVIDIA, once you add a word");
    EXPECT_EQ(groups[1].note, "used once, never stored");
    EXPECT_EQ(groups[1].rows.size(), 3U);
    EXPECT_EQ(AboutFacts::credits().find("Apple"), std::string::npos);
}

// The full-precision setting that could not be had says so under the speech recognition row, once the int8
// model runs; nothing shows otherwise.
TEST(AboutFactsSpeechRecognitionNote, SaysWhyFullPrecisionIsUnavailableOnceTheInt8ModelRuns) {
    using Readiness = SpeechReadiness;
    // The same cause goes into Ready and Failed, which shows that the note depends on the state
    // and not just on a cause being there.
    const std::string cause = "encoder-model.onnx: HTTP 404";
    struct Case {
        const char* name;
        Readiness readiness;
        std::optional<std::string> note;
    };
    // Ready with a cause means that speech recognition runs, but on the int8 model. A full stop at
    // the end of the cause is dropped, since the sentence goes on with "; using the int8 model."
    // Downloading and Failed give no note, as no model is running yet.
    for (const Case& test : std::vector<Case>{
             {"int8 asked for", Readiness::Ready{}, std::nullopt},
             {"full precision unavailable", Readiness::Ready{cause},
              "Full precision unavailable: encoder-model.onnx: HTTP 404; using the int8 model."},
             {"cause ending a sentence", Readiness::Ready{cause + "."},
              "Full precision unavailable: encoder-model.onnx: HTTP 404; using the int8 model."},
             {"still downloading", Readiness::Downloading{0.5}, std::nullopt},
             {"failed", Readiness::Failed{cause}, std::nullopt},
         }) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(AboutFacts::speechRecognitionNote(test.readiness), test.note);
    }
}

// CC-BY-4.0 asks for the model, its makers, the licence and where it comes from.
TEST(AboutFactsModelCredits, NameEachModelItsMakersLicenceAndSource) {
    // The whole text is compared, so adding, dropping or reordering a model, or changing a
    // licence, has to be repeated here.
    EXPECT_EQ(
        AboutFacts::modelCredits(),
        "On Linux the speech models are Silero VAD by the Silero Team (MIT, "
        "huggingface.co/onnx-community/silero-vad); Parakeet TDT 0.6B v3 by NVIDIA, ONNX export by "
        "istupakov (CC-BY-4.0, huggingface.co/istupakov/parakeet-tdt-0.6b-v3-onnx); Parakeet TDT "
        "0.6B v2 by NVIDIA, ONNX export by istupakov (CC-BY-4.0, "
        "huggingface.co/istupakov/parakeet-tdt-0.6b-v2-onnx); Parakeet CTC 0.6B by NVIDIA, ONNX export by "
        "istupakov (CC-BY-4.0, huggingface.co/istupakov/parakeet-ctc-0.6b-onnx); pyannote segmentation "
        "3.0 by pyannote, ONNX "
        "export by onnx-community (MIT, huggingface.co/onnx-community/pyannote-segmentation-3.0); "
        "Streaming Sortformer 4spk v2 by NVIDIA, ONNX export by Recogment (CC-BY-4.0, "
        "huggingface.co/Recogment/sortformer-4spk-v2-onnx); Nemotron 3 Diarization by NVIDIA, ONNX "
        "export by christopherthompson81 (licence not yet read, "
        "huggingface.co/christopherthompson81/nemotron3_diarization_onnx) and Kokoro-82M by hexgrad, ONNX "
        "export by onnx-community (Apache-2.0, huggingface.co/onnx-community/Kokoro-82M-v1.0-ONNX), run as "
        "published. CC-BY-4.0: creativecommons.org/licenses/by/4.0.");
}

// acknowledgements() takes the program's folder and looks beside it: prefix/bin leads to
// prefix/share/TamselVoice/Acknowledgements.txt. It returns a path only once the file exists, and
// an empty folder path gives nothing.
TEST(AboutFactsLicenses, AreFoundWithTheInstalledDataOnly) {
    tamsel::testing::TemporaryDirectory prefix;
    EXPECT_FALSE(AboutFacts::acknowledgements(prefix.path() / "bin"));
    EXPECT_FALSE(AboutFacts::acknowledgements({}));
    const auto file = prefix.path() / "share" / "TamselVoice" / "Acknowledgements.txt";
    std::filesystem::create_directories(file.parent_path());
    tamsel::testing::writeFile(file, "SQLite: public domain\n");
    // Paths compare by their text, so the result must be built from the parent folder; one
    // containing "bin/.." would name the same file and still fail.
    EXPECT_EQ(AboutFacts::acknowledgements(prefix.path() / "bin"), file);
}

// The current time is passed in, so the wording does not depend on when the test runs. Three hours
// are counted in numbers, while exactly one day back becomes "yesterday" rather than "1 day ago".
TEST(AboutFactsLastChecked, SaysHowLongAgoInNamedForm) {
    const platform::Date now = platform::Date::fromMillisecondsSince1970(1'797'501'600'000);
    EXPECT_EQ(AboutFacts::lastChecked(now.addingSeconds(-3 * 3600), now), "Last checked 3 hours ago");
    EXPECT_EQ(AboutFacts::lastChecked(now.addingSeconds(-86400), now), "Last checked yesterday");
}

} // namespace
} // namespace tamsel::app

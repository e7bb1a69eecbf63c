/*
 * Tests the QUESSA-FORMS option scorer from text to result. Encoding turns a context and 2 to 32
 * options into fixed-size id arrays and a mask, one prediction scores all options together, and
 * verification checks the raw outputs before turning the live logits into probabilities. The
 * manager tests join these steps over a scripted model, and also cover the interface check,
 * cancellation and loading from local folders. The last test loads through a fake hub, where a
 * damaged cached bundle is fetched again unless offline mode is on.
 */
#include <algorithm>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Sonqua/ASR/Forms/QuessaFormsError.h"
#include "Sonqua/ASR/Forms/QuessaFormsInput.h"
#include "Sonqua/ASR/Forms/QuessaFormsManager.h"
#include "Sonqua/ASR/Forms/QuessaFormsOutput.h"
#include "Sonqua/ASR/Forms/QuessaFormsPackage.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedQuessaFormsModel.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;

using tamsel::testing::ScriptedQuessaFormsModel;
using FormsOptions = ScriptedQuessaFormsModel::Options;
using Strings = std::vector<std::string>;

// Returns the message of a QuessaFormsError, or a fixed text if nothing was thrown. Any other
// exception passes through and fails the test, so an error of the wrong type is not mistaken for
// the expected one.
template <class Body> std::string formsErrorMessage(Body body) {
    try {
        body();
    } catch (const QuessaFormsError& error) {
        return error.what();
    }
    return "no QuessaFormsError";
}

// Returns the error itself, so a comparison can use the error's own equality instead of its
// wording. It is copied out because the caught object does not outlive the handler.
template <class Body> std::optional<QuessaFormsError> formsError(Body body) {
    try {
        body();
    } catch (const QuessaFormsError& error) {
        return error;
    }
    return std::nullopt;
}

// The folders of `temporary` that are not the compiler's output.
std::size_t packageCopies(const fs::path& temporary) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(temporary)) {
        // Looks at direct entries only. A folder holding one compiled output and one package copy
        // counts as 1.
        count += entry.path().filename().string().starts_with("tamsel-compiled-") ? 0 : 1;
    }
    return count;
}

// Pads a list with zeros to the model's 32 option slots, so slots({}) is an all-zero output.
std::vector<float> slots(std::vector<float> live) {
    live.resize(32, 0.0f);
    return live;
}

TEST(QuessaFormsInputTests, SendsBytesPlusOneCutToTheModelsSizes) {
    // Both texts sit exactly on their limits, 224 bytes of context and 96 bytes per option, and
    // must not count as truncated.
    const QuessaFormsInput exact =
        QuessaFormsInput::encode(std::string(224, 'A'), Strings{std::string(96, 'b'), "\xff"});
    EXPECT_FALSE(exact.contextWasTruncated);
    EXPECT_TRUE(exact.truncatedOptionIndices.empty());
    // 'A' is byte 65 and is sent as 66. Adding one keeps 0 free to mean padding.
    EXPECT_EQ(exact.contextIDs, std::vector<std::int32_t>(224, 66));
    EXPECT_EQ(exact.optionIDs[95], 'b' + 1);
    // Byte 255 must become 256. Read as a signed char it would be -1, and adding one would turn it
    // into the padding value 0.
    EXPECT_EQ(exact.optionIDs[96], 256);
    EXPECT_EQ(exact.optionIDs[97], 0);
    // The array has 32 rows of 96 ids, 3072 in all. The options fill 96 + 1 = 97 of them, which
    // leaves 2975 zeros.
    EXPECT_EQ(std::count(exact.optionIDs.begin(), exact.optionIDs.end(), 0), 32 * 96 - 97);
    EXPECT_EQ(exact.optionMask, (std::vector<std::int32_t>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Now the context and option 1 are each one byte too long. The end is what gets cut: the final
    // Z is gone and the remaining ids are unchanged.
    const QuessaFormsInput cut = QuessaFormsInput::encode(
        std::string(224, 'A') + "Z", Strings{"a", std::string(97, 'b'), "c", std::string(200, 'd')});
    EXPECT_TRUE(cut.contextWasTruncated);
    EXPECT_EQ(cut.contextIDs, std::vector<std::int32_t>(224, 66));
    EXPECT_EQ(cut.truncatedOptionIndices, (std::vector<std::size_t>{1, 3}));
    // Row 2 starts at id 192. Finding 'c' there shows that the overlong option before it did not
    // spill into the next row.
    EXPECT_EQ(cut.optionIDs[2 * 96], 'c' + 1);
    // A context of spaces is not empty.
    EXPECT_NO_THROW(QuessaFormsInput::encode(" ", Strings{"a", "b"}));
}

TEST(QuessaFormsInputTests, RefusesArgumentsInOrder) {
    // With two empty options the first one is reported, by its zero-based index.
    EXPECT_EQ(formsError([] {
                  QuessaFormsInput::encode("x", Strings{"a", "", ""});
              }),
              QuessaFormsError::emptyOption(1));
    // The context and both options are empty here, and the context is the one reported, so it must
    // be checked before the options.
    EXPECT_EQ(formsError([] {
                  QuessaFormsInput::encode("", Strings{"", ""});
              }),
              QuessaFormsError::emptyContext());
    // 33 and 1 are the nearest counts outside the accepted range of 2 to 32.
    EXPECT_EQ(formsError([] { QuessaFormsInput::encode("x", Strings(33, "a")); }),
              QuessaFormsError::invalidOptionCount(33));
    EXPECT_EQ(formsErrorMessage([] { QuessaFormsInput::encode("x", Strings{"a"}); }),
              "QUESSA-FORMS requires 2\u201332 options; received 1.");
    EXPECT_EQ(formsErrorMessage([] {
                  QuessaFormsInput::encode("x", Strings{"a", ""});
              }),
              "QUESSA-FORMS option 1 is empty.");
    EXPECT_EQ(formsErrorMessage([] {
                  QuessaFormsInput::encode("", Strings{"a", "b"});
              }),
              "QUESSA-FORMS requires a nonempty context.");
}

TEST(QuessaFormsOutputTests, TakesTheSoftmaxOfTheLiveLogits) {
    // The third argument is the number of live options. The logit 9 sits in slot 3, just past
    // them, so it must neither win nor weigh in the softmax.
    const QuessaFormsOutput output =
        QuessaFormsOutput::verify(slots({1.0f, 3.0f, 3.0f, 9.0f}), slots({0.1f, 0.5f, 0.4f}), 3);
    // Options 1 and 2 tie at the highest logit, and the lower index wins.
    EXPECT_EQ(output.selectedIndex, 1u);
    ASSERT_EQ(output.probabilities.size(), 3u);
    // e^1 is about 2.718 and e^3 about 20.086, so the sum is about 42.89. That gives 2.718 / 42.89
    // = 0.0634 and 20.086 / 42.89 = 0.4683.
    EXPECT_NEAR(output.probabilities[0], 0.0634f, 1e-4f);
    EXPECT_NEAR(output.probabilities[1], 0.4683f, 1e-4f);
    EXPECT_EQ(output.probabilities[1], output.probabilities[2]);
    EXPECT_EQ(output.logits, (std::vector<float>{1.0f, 3.0f, 3.0f}));
    // The model's own probabilities are passed on unchanged, cut to the live options; they are
    // kept apart from the softmax computed here.
    EXPECT_EQ(output.rawProbabilities, (std::vector<float>{0.1f, 0.5f, 0.4f}));

    const QuessaFormsOutput even = QuessaFormsOutput::verify(slots({2.0f, 2.0f, 2.0f, 2.0f}), slots({}), 4);
    EXPECT_EQ(even.selectedIndex, 0u);
    EXPECT_EQ(even.probabilities, std::vector<float>(4, 0.25f));
}

TEST(QuessaFormsOutputTests, RefusesOutputsThatCannotBeRight) {
    struct Case {
        std::vector<float> logits;
        std::vector<float> probabilities;
        std::size_t options;
        std::string message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With three options, slot 3 is the first padded one, and even 0.01 there is refused. Infinity
    // is also above one, yet it is reported as nonfinite, so that check has to come before the
    // range check. An option count of 1 gives the same message as an array of 31 values.
    const std::vector<Case> cases{
        {slots({}), slots({0.5f, 0.5f, 0.0f, 0.01f}), 3, "Padded options received probability mass"},
        {slots({}), slots({1.5f}), 3, "Probabilities must be between zero and one"},
        {slots({}), slots({-0.1f}), 3, "Probabilities must be between zero and one"},
        {slots({nan}), slots({}), 3, "Model outputs contain a nonfinite value"},
        {slots({}), slots({0.0f, std::numeric_limits<float>::infinity()}), 3,
         "Model outputs contain a nonfinite value"},
        {std::vector<float>(31, 0.0f), slots({}), 3, "Unexpected output size"},
        {slots({}), slots({}), 1, "Unexpected output size"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(formsErrorMessage(
                      [&] { QuessaFormsOutput::verify(item.logits, item.probabilities, item.options); }),
                  "Invalid QUESSA-FORMS output: " + item.message);
    }
}

TEST(QuessaFormsManagerTests, ScoresTheOptionsInOnePrediction) {
    FormsOptions options;
    options.logits = slots({0.5f, 2.0f});
    options.probabilities = slots({0.2f, 0.8f});
    ScriptedQuessaFormsModel scripted(options);
    QuessaFormsManager manager(platform::Model::load(scripted.compiledModel()));
    // The second option is 100 bytes long, over the limit of 96, so the model sees it cut.
    const Strings choices{"no", std::string(100, 'y')};
    const QuessaFormsResult result = manager.score("Ready?", choices);
    EXPECT_EQ(result.selectedIndex, 1u);
    // The result returns the caller's full option text, not the 96 bytes that were scored.
    EXPECT_EQ(result.selectedOption, choices[1]);
    EXPECT_EQ(result.rawProbabilities, (std::vector<float>{0.2f, 0.8f}));
    EXPECT_EQ(result.logits, (std::vector<float>{0.5f, 2.0f}));
    EXPECT_FALSE(result.contextWasTruncated);
    EXPECT_EQ(result.truncatedOptionIndices, (std::vector<std::size_t>{1}));
    const auto calls = scripted.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].contextIds[0], 'R' + 1);
    // Id 96 is the first of the second option's row, which shows that both options went into the
    // same prediction.
    EXPECT_EQ(calls[0].optionIds[96], 'y' + 1);
    EXPECT_EQ(calls[0].optionMask[1], 1);

    std::stop_source stop;
    // The stop is requested before scoring starts. The call must throw without reaching the model,
    // so the count of predictions stays at 1.
    stop.request_stop();
    EXPECT_THROW(manager.score("Ready?", choices, stop.get_token()), platform::CancellationError);
    EXPECT_EQ(scripted.calls().size(), 1u);
}

TEST(QuessaFormsManagerTests, RefusesAModelOfAnotherInterface) {
    struct Case {
        FormsOptions options;
        std::string message;
    };
    // Each case changes one thing in an otherwise accepted interface. The error must come from the
    // manager's constructor, before anything is scored.
    std::vector<Case> cases(4);
    cases[0].options.extraInput = "temperature";
    cases[0].message = "Invalid QUESSA-FORMS model: Unexpected input names";
    cases[1].options.optionIdsShape = std::vector<std::size_t>{1, 16, 96};
    cases[1].message = "Invalid QUESSA-FORMS model: Unexpected shape or type for option_ids";
    cases[2].options.outputType = platform::MultiArrayDataType::float16;
    cases[2].message = "Invalid QUESSA-FORMS model: Unexpected shape or type for logits";
    // An output that is not declared at all gets the same message as one with a wrong shape or
    // type.
    cases[3].options.declaresProbabilities = false;
    cases[3].message = "Invalid QUESSA-FORMS model: Unexpected shape or type for probabilities";
    for (const Case& item : cases) {
        ScriptedQuessaFormsModel scripted(item.options);
        EXPECT_EQ(formsErrorMessage(
                      [&] { QuessaFormsManager manager(platform::Model::load(scripted.compiledModel())); }),
                  item.message);
    }
}

TEST(QuessaFormsManagerTests, LoadsLocalBundlesAndPackages) {
    ScriptedQuessaFormsModel scripted;
    tamsel::testing::TemporaryDirectory sources;
    // Made last, so that only what loading makes lands in it.
    tamsel::testing::TemporaryDirectory temporary;
    tamsel::testing::ScopedEnvironment environment;
    // Temporary folders are looked up through TMPDIR, so whatever loading creates lands in a
    // folder this test can inspect.
    environment.set("TMPDIR", temporary.path().string());
    const auto units = platform::ComputeUnits::cpuOnly;
    EXPECT_NO_THROW(QuessaFormsManager::loadFrom(scripted.compiledModel(), units));

    // The bundle loaded a moment ago, so the only thing wrong now is the case of its extension.
    // The rename also takes it away from its old path, and the rest of the test works with a
    // package.
    const fs::path upper = sources.path() / "model.MLMODELC";
    fs::rename(scripted.compiledModel(), upper);
    EXPECT_EQ(formsErrorMessage([&] { QuessaFormsManager::loadFrom(upper, units); }),
              "Invalid QUESSA-FORMS model: Expected a .mlpackage or .mlmodelc URL");

    // In place when nothing inside is a link.
    const fs::path package = scripted.writePackage(sources.path(), "forms");
    // No temporary directory means that the package is used where it is and the caller has nothing
    // to delete.
    EXPECT_EQ(QuessaFormsPackage::prepare(package).temporaryDirectory, std::nullopt);
    EXPECT_NO_THROW(QuessaFormsManager::loadFrom(package, units));

    // A link to a file outside: compiled from a private copy that is gone afterwards.
    tamsel::testing::writeFile(sources.path() / "notes.txt", "outside");
    fs::create_symlink(sources.path() / "notes.txt", package / "notes.txt");
    // Whoever calls prepare directly owns the temporary copy and has to delete it.
    const QuessaFormsPackage copied = QuessaFormsPackage::prepare(package);
    ASSERT_TRUE(copied.temporaryDirectory);
    // The copy holds a regular file with the link's target contents, so it no longer depends on
    // anything outside the package.
    EXPECT_FALSE(fs::is_symlink(copied.url / "notes.txt"));
    EXPECT_EQ(tamsel::testing::readFile(copied.url / "notes.txt"), "outside");
    // Only the owner may have access. Masking with perms::all drops the set-id and sticky bits,
    // leaving just the nine access bits to compare.
    EXPECT_EQ(fs::status(*copied.temporaryDirectory).permissions() & fs::perms::all, fs::perms::owner_all);
    // Without this removal the copy made above would be counted below, although loadFrom had
    // deleted its own.
    fs::remove_all(*copied.temporaryDirectory);
    EXPECT_NO_THROW(QuessaFormsManager::loadFrom(package, units));
    EXPECT_EQ(packageCopies(temporary.path()), 0u);

    // A link back to the package itself.
    fs::create_directory_symlink(package, package / "loop");
    EXPECT_EQ(formsErrorMessage([&] { QuessaFormsManager::loadFrom(package, units); }),
              "Invalid QUESSA-FORMS model: Package contains a symbolic-link cycle");
    // Nothing may stay behind when loading fails either, not only when it succeeds.
    EXPECT_EQ(packageCopies(temporary.path()), 0u);
}

// Publishes a scripted model on the fake hub, so that the manager's download path runs against it.
class QuessaFormsHubTest : public tamsel::testing::HubTest {
protected:
    QuessaFormsHubTest() { hub_.addFolder("Ravensk/quessa-forms-coreml", "", published_.folder()); }
    // Offline mode is set through a static call and would carry over into later tests. Resetting
    // it in the destructor works even when a test ends early.
    ~QuessaFormsHubTest() override { ModelHub::setOfflineMode(false); }

    // Overwrites every file in the cached bundle but keeps all names and folders. The bundle still
    // looks present, so the damage shows only when its contents are used.
    void damageCachedBundle() {
        for (const auto& entry : fs::recursive_directory_iterator(modelsRoot() / "quessa-forms" /
                                                                  "quessa_forms_fp16_options32.mlmodelc")) {
            if (entry.is_regular_file()) {
                tamsel::testing::writeFile(entry.path(), "damaged");
            }
        }
    }

    ScriptedQuessaFormsModel published_;
};

TEST_F(QuessaFormsHubTest, ADamagedBundleIsPurgedAndFetchedAgainButNotOffline) {
    const auto units = platform::ComputeUnits::cpuOnly;
    // The first load fills the cache under modelsRoot, which gives the next step something to
    // damage.
    EXPECT_NO_THROW(QuessaFormsManager::load(modelsRoot(), units, {}, context()));
    damageCachedBundle();
    QuessaFormsManager repaired = QuessaFormsManager::load(modelsRoot(), units, {}, context());
    // A score shows that the bundle fetched again can actually run, beyond merely loading.
    EXPECT_EQ(repaired.score("Ready?", Strings{"yes", "no"}).selectedIndex, 0u);
    // The warning proves that the first attempt failed and was recovered from. Without it the test
    // would also pass if the damage had gone unnoticed.
    const auto firstWarnings = warnings("DownloadUtils");
    EXPECT_TRUE(std::any_of(firstWarnings.begin(), firstWarnings.end(),
                            [](const std::string& line) { return line.starts_with("First load failed: "); }));

    // The repair left a good bundle in the cache, so it has to be damaged again before going
    // offline.
    damageCachedBundle();
    ModelHub::setOfflineMode(true);
    // The type of the error is left open here; the warning checked below shows that the blocked
    // download was the reason.
    EXPECT_ANY_THROW(QuessaFormsManager::load(modelsRoot(), units, {}, context()));
    const auto offlineWarnings = warnings("DownloadUtils");
    EXPECT_TRUE(std::any_of(offlineWarnings.begin(), offlineWarnings.end(), [](const std::string& line) {
        return line.starts_with("Offline mode: load failed and re-download blocked. ");
    }));
}

} // namespace
} // namespace sonqua

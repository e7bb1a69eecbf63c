/*
 * Runs the real recognizer on synthesized speech and judges the text, the word times and the
 * length of the encoder's input. Speech is made from sentences, joined with silence at 16,000
 * samples a second, and given to the manager the suite shares or to a fresh one whose backend
 * calls are recorded. Some tests score the result against the spoken text; others compare it with
 * onnx-asr running the same graphs, so that a mistake of the model itself is not taken for one of
 * the code around it. Every pass starts from a new TdtDecoderState, so nothing decoded earlier
 * carries over. Tests are skipped when the speech tools, the model or onnx-asr can't be had.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/ASR/Transcription/AsrTranscription.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "Sonqua/Shared/Recognition/WordTiming.h"
#include "tests/Support/OnnxAsrPeer.h"
#include "tests/Support/OnnxBackendRecorder.h"
#include "tests/Support/RealParakeet.h"
#include "tests/Support/SpokenSpeech.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WordErrorRate.h"

namespace {

namespace fs = std::filesystem;
using tamsel::testing::scoredWords;
using tamsel::testing::WordEdit;

// The real recognizer, loaded once for the suite: its weights are 2.5 GB.
class RealRecognizerTest : public ::testing::Test {
protected:
    // Leaves manager_ null when something is missing, and SetUp turns that into a skip for each
    // test. The tools are checked first, so the large model is not looked for or loaded when no
    // speech could be made for it.
    static void SetUpTestSuite() {
        if (!tamsel::testing::speechToolsInstalled()) {
            return;
        }
        const std::optional<fs::path> folder = tamsel::testing::realParakeetV3();
        if (!folder) {
            return;
        }
        // Kept for freshManager and for the onnx-asr peers, which must use the very files the
        // shared manager loaded.
        folder_ = *folder;
        platform::ModelConfiguration configuration;
        configuration.computeUnits = platform::ComputeUnits::cpuOnly;
        manager_ = new sonqua::AsrManager(
            sonqua::ASRConfig::defaultConfig(),
            sonqua::AsrModelsLoader::loadLocal(*folder, sonqua::AsrModelVersion::v3, configuration));
    }
    static void TearDownTestSuite() {
        // Deleting null is harmless, so a suite that loaded nothing needs no check. The reset
        // matters when the tests are repeated in one process: a stale pointer would pass SetUp's
        // check.
        delete manager_;
        manager_ = nullptr;
    }
    // Missing tools also leave manager_ null, so they are checked first; otherwise the skip
    // message would blame the repository.
    void SetUp() override {
        if (!tamsel::testing::speechToolsInstalled()) {
            GTEST_SKIP() << "espeak-ng and sox are not installed";
        }
        if (manager_ == nullptr) {
            GTEST_SKIP() << tamsel::testing::realParakeetV3Repository << " is not reachable";
        }
    }

    static sonqua::ASRResult recognize(const std::vector<float>& samples) {
        // A state holds what earlier decoding left in it, so each recording gets its own.
        sonqua::TdtDecoderState state = sonqua::TdtDecoderState::make(2);
        return sonqua::AsrTranscription::transcribe(*manager_, samples, state);
    }

    // A recognizer of its own, loaded now from the suite's model folder.
    static std::unique_ptr<sonqua::AsrManager> freshManager() {
        // Callers create their OnnxBackendRecorder before they call this, so the whole load
        // happens while the recorder exists. The shared manager was loaded before any recorder was
        // made. The configuration matches the shared one, so the two managers can be compared.
        platform::ModelConfiguration configuration;
        configuration.computeUnits = platform::ComputeUnits::cpuOnly;
        return std::make_unique<sonqua::AsrManager>(
            sonqua::ASRConfig::defaultConfig(),
            sonqua::AsrModelsLoader::loadLocal(folder_, sonqua::AsrModelVersion::v3, configuration));
    }

    // Owned by the suite: made in SetUpTestSuite and deleted in TearDownTestSuite. Tests only
    // borrow it, after SetUp has shown that it isn't null.
    static sonqua::AsrManager* manager_;
    static inline fs::path folder_;
    // Not static, so each test has its own directory and one test's audio files can't be mistaken
    // for another's.
    tamsel::testing::TemporaryDirectory scratch_;
};

sonqua::AsrManager* RealRecognizerTest::manager_ = nullptr;

// Takes the silences in seconds: 0.3 before and 0.5 after add 4800 and 8000 zero samples. A
// fraction of a sample is dropped, and 0 adds nothing.
std::vector<float> withSilence(std::vector<float> speech, double before, double after) {
    std::vector<float> samples(static_cast<std::size_t>(before * 16000), 0.0f);
    samples.insert(samples.end(), speech.begin(), speech.end());
    samples.resize(samples.size() + static_cast<std::size_t>(after * 16000), 0.0f);
    return samples;
}

// Three minutes of prose in paragraphs short enough to be recognized whole.
const std::vector<std::string>& marketSquareParagraphs() {
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid. Each entry is two sentences joined by a full stop and a space; sentencesToSay cuts
    // there, so a new paragraph must keep that form and avoid abbreviations with a full stop
    // inside a sentence.
    static const std::vector<std::string> paragraphs{
        "Every morning the market square fills with traders selling fruit, fish and fresh flowers. "
        "By nine o'clock the cafes are busy and the smell of coffee drifts across the street.",
        "Children walk to school in small groups, talking loudly about football and homework. "
        "The old clock tower has not kept the right time for many years, but nobody minds.",
        "At noon the bells ring twice, and the workers gather on the steps to eat their lunch. "
        "In the afternoon the square grows quiet, and the pigeons take over the empty benches.",
        "A street musician plays the violin near the fountain, hoping for a few coins. "
        "Tourists stop to take photographs of the painted doors and the narrow winding lanes.",
        "When the shops begin to close, the traders pack their boxes into small white vans. "
        "The baker sells the last loaves at half price to anyone still waiting in line.",
        "As the sun goes down, lights appear in the windows of the houses above the shops. "
        "Restaurants set their tables outside, and the waiters write the specials on chalk boards.",
        "Families arrive for dinner, and the sound of laughter fills the warm evening air. "
        "Later the streets empty again, and only the cleaners remain with their brooms and carts.",
        "Before midnight the square is swept and washed, ready for the market the next morning. "
        "On Sundays there is no market, so the square becomes a place for games and music.",
        "Some people read newspapers in the shade while others play chess on folding tables. "
        "In winter the fountain is turned off, and a skating rink is built in its place.",
        "The town council has talked for years about closing the square to cars completely. "
        "Most people agree that the square is the heart of the town, whatever the season.",
        "Visitors often say they would like to come back, and many of them do, year after year. "
        "The local paper once printed a whole page of letters from people who had moved away.",
        "One letter came from a woman who had sold flowers in the square as a young girl. "
        "She wrote that she still remembered the names of every trader who worked beside her.",
        "Another came from a man who had proposed to his wife under the old clock tower. "
        "He said the clock was wrong that evening too, and they laughed about it for fifty years.",
        "The square has survived floods, fires and two wars, and it has always been rebuilt. "
        "Each time the people of the town insisted that it should look just as it did before.",
        "Some of the paving stones are more than three hundred years old and worn quite smooth. "
        "If you look closely, you can still see the marks where the carts once turned the corner.",
        "Next spring the council plans to plant new trees along the northern side of the square. "
        "They hope the shade will make the benches more pleasant during the long summer days.",
        "A group of students has offered to paint a mural on the wall behind the fish stalls. "
        "Their design shows the square as it looked a century ago, full of horses and carts.",
        "Whatever changes come, the traders say they will keep arriving before dawn each day. "
        "For them the square is not just a place of work but the centre of their whole lives.",
    };
    return paragraphs;
}

TEST_F(RealRecognizerTest, TwentySentencesInTwoVoicesAreRecognized) {
    const std::vector<std::string> sentences{
        "The harbour plans were approved this morning after a long debate.",
        "Please send the quarterly report to everyone on the finance team.",
        "My sister bought a small house near the river last summer.",
        "We need three more chairs for the meeting room upstairs.",
        "The train to the airport leaves every twenty minutes.",
        "Could you remind me to call the dentist tomorrow afternoon?",
        "The new library opens on Monday with a reading for children.",
        "He forgot his umbrella and walked home in the rain.",
        "Our team finished the project two weeks ahead of schedule.",
        "The garden is full of roses and tall yellow sunflowers.",
        "I would like a cup of coffee with a little milk.",
        "The museum closes early on public holidays.",
        "She plays the piano every evening after dinner.",
        "The weather will be cold and windy for the rest of the week.",
        "They moved the concert indoors because of the storm.",
        "Remember to lock the back door before you leave.",
        "The doctor said I should drink more water and sleep longer.",
        "Fresh bread from the bakery smells wonderful in the morning.",
        "The bridge was closed for repairs during the whole month of May.",
        "Let us start the presentation with a short summary of the results.",
    };
    // Errors are summed over words, not averaged over sentences, so long sentences weigh more. One
    // error in 10 words and none in 8 give 1 / 18, about 0.056, where the mean of the two rates
    // would be 0.05.
    std::size_t words = 0;
    double errors = 0;
    for (std::size_t index = 0; index < sentences.size(); ++index) {
        // Even sentences get one voice and odd ones the other, ten each.
        const std::string voice = index % 2 == 0 ? "en-us" : "en+f3";
        const std::vector<float> speech = withSilence(
            tamsel::testing::spokenSamplesTrimmed(scratch_.path(), sentences[index], voice), 0.3, 0.5);
        // The silences alone are 12,800 samples, so this asks for more than 3200 samples, 0.2 s,
        // of actual speech.
        ASSERT_GT(speech.size(), 16000u) << "espeak-ng and sox made no speech";
        const sonqua::ASRResult result = recognize(speech);
        const auto reference = scoredWords(sentences[index]);
        const double rate = tamsel::testing::wordErrorRate(reference, scoredWords(result.text));
        std::printf("%-6s WER %.3f \"%s\"\n", voice.c_str(), rate, result.text.c_str());
        words += reference.size();
        // The rate times the number of reference words gives back the count of errors.
        errors += rate * static_cast<double>(reference.size());
    }
    const double overall = errors / static_cast<double>(words);
    std::printf("overall WER %.3f over %zu words\n", overall, words);
    // The limit applies to all the sentences together, so a single badly heard sentence can pass
    // if the others are good.
    EXPECT_LE(overall, 0.15);
}

TEST_F(RealRecognizerTest, EachWordStartsWhereTheSilencesBeforeItPutIt) {
    const std::vector<std::string> spokenWords{"purple", "elephants", "danced", "quietly", "tonight",
                                               "under",  "the",       "silver", "moon"};
    constexpr double lead = 0.5;
    constexpr double gap = 0.6;
    std::vector<float> samples(static_cast<std::size_t>(lead * 16000), 0.0f);
    std::vector<double> starts;
    for (const std::string& word : spokenWords) {
        // Trimming matters here: silence left at the front of the synthesized word would make it
        // sound later than the start noted for it.
        const std::vector<float> speech = tamsel::testing::spokenSamplesTrimmed(scratch_.path(), word);
        ASSERT_GT(speech.size(), 1600u) << word;
        // The lead already stands before the first word, so the gap is added only from the second
        // word on.
        if (!starts.empty()) {
            samples.resize(samples.size() + static_cast<std::size_t>(gap * 16000), 0.0f);
        }
        // Noted before the speech is appended, so it is the index of the word's first sample. With
        // a first word of 8000 samples the starts are 0.5 s and (8000 + 8000 + 9600) / 16000 = 1.6
        // s.
        starts.push_back(static_cast<double>(samples.size()) / 16000);
        samples.insert(samples.end(), speech.begin(), speech.end());
    }
    samples.resize(samples.size() + 8000, 0.0f);

    const sonqua::ASRResult result = recognize(samples);
    ASSERT_TRUE(result.tokenTimings.has_value());
    const std::vector<sonqua::WordTiming> timings = sonqua::buildWordTimings(*result.tokenTimings);
    std::printf("\"%s\"\n", result.text.c_str());
    // Asserted, because the loop below uses one index for both lists. A split, joined or missed
    // word would also pair the later words with the wrong starts.
    ASSERT_EQ(timings.size(), spokenWords.size()) << result.text;
    for (std::size_t index = 0; index < timings.size(); ++index) {
        std::printf("%-10s starts %.3f s, spoken at %.3f s\n", timings[index].word.c_str(),
                    timings[index].startTime, starts[index]);
        // Only the heard word goes through scoredWords; the spoken ones are already written in the
        // form it returns.
        EXPECT_EQ(scoredWords(timings[index].word), std::vector<std::string>{spokenWords[index]});
        // Two frames: timings come in whole frames, and the int8 graphs, whose activations are quantized
        // over the whole pass, move an onset by a frame with the pass's length.
        EXPECT_NEAR(timings[index].startTime, starts[index], 0.16 + 1e-9) << timings[index].word;
    }
}

// A dictation at its own length gives its words, never fewer of them than the pass padded to the 15 s window
// gives (at 1.5 s the padded pass hears "Call me Mac."), and the encoder gets the utterance's mel frames and
// none of padding.
TEST_F(RealRecognizerTest, ADictationAtItsOwnLengthHearsNoWorseThanThePaddedPass) {
    const std::vector<std::pair<std::string, double>> dictations{
        {"Call me back.", 1.5},
        {"Please move the design review to Thursday afternoon, and invite the whole team to join us.", 10},
    };
    // If the manager padded every input to the window, the pass called unpadded below would be
    // padded too, and the comparison would show nothing.
    ASSERT_FALSE(manager_->padsToWindow());
    for (const auto& [text, seconds] : dictations) {
        const std::vector<float> speech = tamsel::testing::spokenSamplesTrimmed(scratch_.path(), text);
        ASSERT_GT(speech.size(), 8000u) << text;
        // The speech and the 0.3 s before it must fit the length, or the resize below would cut
        // off words. For 1.5 s the speech has to be shorter than 1.2 s.
        ASSERT_LT(static_cast<double>(speech.size()) / 16000 + 0.3, seconds) << text;
        // No silence is added after the speech here; the resize that follows fills up to the exact
        // length, 24,000 samples for 1.5 s.
        std::vector<float> samples = withSilence(speech, 0.3, 0);
        samples.resize(static_cast<std::size_t>(seconds * 16000), 0.0f);

        // Must exist before freshManager loads the graphs, so that it is there for all their
        // calls.
        tamsel::testing::OnnxBackendRecorder recorder;
        const std::unique_ptr<sonqua::AsrManager> local = freshManager();
        sonqua::TdtDecoderState state = sonqua::TdtDecoderState::make(2);
        const std::string unpadded = sonqua::AsrTranscription::transcribe(*local, samples, state).text;

        // The same samples filled with zeros to 240,000, the 15 s window. Only the padding differs
        // between the two passes.
        std::vector<float> padded = samples;
        padded.resize(240000, 0.0f);
        sonqua::TdtDecoderState paddedState = sonqua::TdtDecoderState::make(2);
        sonqua::TdtDecodingOptions options;
        options.isLastChunk = true;
        // The true length goes along with the padded samples. This pass runs on the shared
        // manager, not on the fresh one, whose encoder input is checked below.
        const sonqua::AsrManager::InferenceResult pass = manager_->executeMLInferenceWithTimings(
            padded, static_cast<std::int64_t>(samples.size()), std::nullopt, paddedState, options);
        const std::string paddedText = manager_->convertTokensToText(pass.hypothesis.ySequence);
        std::printf("%.1f s: \"%s\" unpadded, \"%s\" padded\n", seconds, unpadded.c_str(),
                    paddedText.c_str());
        // The unpadded text must be right word for word. The check after it also states the
        // relation to the padded pass, so a failure shows whether leaving out the padding made
        // things worse.
        EXPECT_EQ(scoredWords(unpadded), scoredWords(text)) << seconds << " s";
        EXPECT_LE(tamsel::testing::wordErrorRate(scoredWords(text), scoredWords(unpadded)),
                  tamsel::testing::wordErrorRate(scoredWords(text), scoredWords(paddedText)))
            << seconds << " s";
        // The front end's frames of the samples: one per hop and one more.
        EXPECT_EQ(recorder.inputTimeAxes("Encoder.mlmodelc", "mel"),
                  std::vector<std::size_t>{samples.size() / 160 + 1})
            << seconds << " s";
    }
}

// A dictation longer than the 15 s window is one encoder pass at its own length up to the one-pass limit of
// 30 s, and one that long, which holds more tokens than a window's decoding may record, keeps its last words.
TEST_F(RealRecognizerTest, ADictationLongerThanAWindowIsOnePassAtItsOwnLength) {
    const std::vector<std::string> sentences{
        "The new warehouse opened on time, but the loading bays were too narrow for the largest trucks.",
        "The builders will widen two of them next month, and deliveries will move there afterwards.",
        "Marketing would like to run a small trial in three cities before the national campaign.",
        "The trial would last six weeks and cost about a tenth of the full budget.",
        "Several people asked whether the office will stay open in August.",
        "It will, although the cafeteria closes for two weeks while the kitchen is repaired.",
        "Everyone who approves invoices should attend at least one of the training sessions.",
        "More than two hundred people came to the summer picnic in the park.",
        "After the break we will look at the hiring plan for next year.",
        "Please bring your questions about the budget to that part of the meeting.",
    };
    // Both lengths lie above the 15 s window and below the 30 s limit, the second one close to it.
    for (const double seconds : {18.0, 29.5}) {
        // Starts with 0.3 s of silence.
        std::vector<float> samples(4800, 0.0f);
        std::string text;
        for (const std::string& sentence : sentences) {
            const std::vector<float> speech =
                tamsel::testing::spokenSamplesTrimmed(scratch_.path(), sentence);
            ASSERT_GT(speech.size(), 16000u) << sentence;
            // Stops before a sentence that would not fit, so no sentence is cut and the reference
            // text holds just what was spoken. The pause after a sentence isn't counted: speech
            // ending at 17.8 s passes for 18 s, its 0.4 s pause reaches 18.2 s, and the resize
            // after the loop trims only silence.
            if (static_cast<double>(samples.size() + speech.size()) / 16000 > seconds) {
                break;
            }
            samples.insert(samples.end(), speech.begin(), speech.end());
            samples.resize(samples.size() + 6400, 0.0f);
            text += sentence + " ";
        }
        // Keeps the silence that fills up the end under 6 s, so that most of the recording is
        // speech.
        ASSERT_GT(static_cast<double>(samples.size()) / 16000, seconds - 6) << "espeak-ng speaks too slowly";
        samples.resize(static_cast<std::size_t>(seconds * 16000), 0.0f);

        tamsel::testing::OnnxBackendRecorder recorder;
        const std::unique_ptr<sonqua::AsrManager> local = freshManager();
        sonqua::TdtDecoderState state = sonqua::TdtDecoderState::make(2);
        const std::string heard = sonqua::AsrTranscription::transcribe(*local, samples, state).text;
        std::printf("%.0f s: \"%s\"\n", seconds, heard.c_str());
        const auto reference = scoredWords(text);
        const auto words = scoredWords(heard);
        EXPECT_LE(tamsel::testing::wordErrorRate(reference, words), 0.05) << seconds << " s";
        // Guards back() below, which is undefined on an empty list.
        ASSERT_FALSE(words.empty()) << seconds << " s";
        // The error rate alone would miss a cut ending: one lost word in 40 is 0.025, well under
        // the limit.
        EXPECT_EQ(words.back(), reference.back()) << seconds << " s";
        // For 18 s this is 288000 / 160 + 1 = 1801 frames and for 29.5 s it is 2951, in a single
        // encoder call. Splitting the dictation into windows would give several shorter entries.
        EXPECT_EQ(recorder.inputTimeAxes("Encoder.mlmodelc", "mel"),
                  std::vector<std::size_t>{samples.size() / 160 + 1})
            << seconds << " s";
    }
}

// Three minutes in paragraphs short enough to be recognized whole: recognized as one recording, the
// words at every window seam must be those each paragraph gives on its own.
TEST_F(RealRecognizerTest, ThreeMinutesOfParagraphsLoseAndDoubleNoWordAtTheSeams) {
    const std::vector<std::string>& paragraphs = marketSquareParagraphs();
    std::vector<float> recording(8000, 0.0f);
    // The words as written, for the error rate; the next list holds the words heard in each
    // paragraph alone, for the seams. A word the model mishears both ways is then no seam error.
    std::vector<std::string> reference;
    std::vector<std::string> alone;
    for (const std::string& paragraph : paragraphs) {
        const std::vector<float> speech = tamsel::testing::spokenSamplesTrimmed(scratch_.path(), paragraph);
        ASSERT_GT(speech.size(), 16000u) << paragraph;
        // The silence goes only around the copy recognized alone. The long recording gets the bare
        // speech and its own pauses.
        const std::vector<float> padded = withSilence(speech, 0.3, 0.4);
        // Below 240,000 samples the paragraph fits one window, so the words heard alone can't have
        // a seam of their own.
        ASSERT_LT(padded.size(), 240000u) << "a paragraph must fit one window: " << paragraph;
        recording.insert(recording.end(), speech.begin(), speech.end());
        // 0.9 s of silence between paragraphs.
        recording.resize(recording.size() + 14400, 0.0f);
        const auto words = scoredWords(paragraph);
        reference.insert(reference.end(), words.begin(), words.end());
        const auto recognized = scoredWords(recognize(padded).text);
        alone.insert(alone.end(), recognized.begin(), recognized.end());
    }
    ASSERT_GE(recording.size(), 180u * 16000) << "under three minutes";

    const sonqua::ASRResult result = recognize(recording);
    const auto whole = scoredWords(result.text);
    const double rate = tamsel::testing::wordErrorRate(reference, whole);
    std::printf("%.1f s: WER %.3f against the text, %.3f against the paragraphs recognized alone\n",
                static_cast<double>(recording.size()) / 16000, rate,
                tamsel::testing::wordErrorRate(alone, whole));
    // Only the rate against the written text has a limit. The rate against the separate paragraphs
    // is just printed, and the loop below looks at those differences one by one.
    EXPECT_LE(rate, 0.15);
    // The argument order decides the indices: edit.reference counts in the paragraphs heard alone,
    // edit.hypothesis in the whole recording. Added and lost words fail; a word merely heard
    // differently does not, since it is still there once.
    for (const WordEdit& edit : tamsel::testing::alignWords(alone, whole)) {
        if (edit.kind == WordEdit::Kind::insertion) {
            ADD_FAILURE() << "\"" << whole[static_cast<std::size_t>(edit.hypothesis)]
                          << "\" was added before word " << edit.reference << " of the paragraphs";
        } else if (edit.kind == WordEdit::Kind::deletion) {
            ADD_FAILURE() << "\"" << alone[static_cast<std::size_t>(edit.reference)] << "\" (word "
                          << edit.reference << ") was lost";
        }
    }
}

// Amounts, times and years are written as onnx-asr writes them from the same graphs and speech: no step of
// ours between the graphs and the text adds, drops or moves a digit ("eleven hundred" in a British voice once
// became "£1,1100"). Spaces are left out of the comparison: onnx-asr joins a lone word-boundary piece to the
// next word.
TEST_F(RealRecognizerTest, AmountsTimesAndYearsAreWrittenAsOnnxAsrWritesThem) {
    // The peer reads the folder the shared manager was loaded from and runs its graphs on four
    // threads.
    tamsel::testing::OnnxAsrPeer peer(
        tamsel::testing::OnnxAsrPeer::recognizerFolder(folder_, scratch_.path()), 4, scratch_.path());
    if (peer.unavailable()) {
        GTEST_SKIP() << *peer.unavailable();
    }
    const std::vector<std::string> sentences{
        "The rent went up from eleven hundred to twelve hundred and fifty pounds in April.",
        "The tickets cost twenty five dollars and fifty cents each.",
        "We paid three thousand four hundred euros for the repairs.",
        "The house sold for four hundred and twenty thousand pounds.",
        "The meeting starts at half past nine and ends at a quarter to eleven.",
        "Her flight lands at seven forty five in the evening.",
        "Call me at six thirty tomorrow morning.",
        "The bridge was finished in nineteen eighty four.",
        "The company was founded in two thousand and seven.",
        "Prices rose by fifteen percent in twenty twenty three.",
    };
    // Takes each character as unsigned, because isspace is undefined for negative values. Letter
    // case and punctuation stay, so a moved comma or digit still makes the texts differ.
    const auto withoutSpaces = [](std::string text) {
        std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
        return text;
    };
    // Both voices say every sentence, each at its own number of words per minute.
    for (const auto& [voice, speed] :
         std::vector<std::pair<std::string, int>>{{"en-gb", 190}, {"en-us", 150}}) {
        for (const std::string& sentence : sentences) {
            const std::vector<float> speech = withSilence(
                tamsel::testing::spokenSamplesTrimmed(scratch_.path(), sentence, voice, speed), 0.3, 0.5);
            ASSERT_GT(speech.size(), 16000u) << "espeak-ng and sox made no speech";
            const std::string ours = recognize(speech).text;
            // The peer gets the very samples our recognizer got, silence included, so a difference
            // can't come from the audio.
            const std::optional<tamsel::testing::OnnxAsrPeer::Run> theirs = peer.recognize(speech);
            // Asserted, since the text is read through the optional right after.
            ASSERT_TRUE(theirs) << "onnx-asr stopped";
            std::printf("%s %d: \"%s\", onnx-asr \"%s\"\n", voice.c_str(), speed, ours.c_str(),
                        theirs->text.c_str());
            EXPECT_EQ(withoutSpaces(ours), withoutSpaces(theirs->text))
                << voice << " " << speed << ": " << sentence;
        }
    }
}

// An amount said in a dictation is written with the value onnx-asr writes from the same samples, whatever
// the silence before it and the level ("one point two million pounds" came out "£1.2 billion" in some
// dictations). The rest of the text may differ where the two front ends' rounding (onnx-asr computes the mel
// features in numpy, ours runs the export's graph; they differ by under 1e-4) tips a close choice of the int8
// encoder: "£1.2 million" against "1.2 million pounds" on a few of these samples, either way round.
TEST_F(RealRecognizerTest, AnAmountIsWrittenWithOnnxAsrsValueWhateverTheSilenceBeforeIt) {
    // Every graph on two threads, as ours runs them.
    tamsel::testing::OnnxAsrPeer peer(
        tamsel::testing::OnnxAsrPeer::recognizerFolder(folder_, scratch_.path()), 2, scratch_.path());
    if (peer.unavailable()) {
        GTEST_SKIP() << *peer.unavailable();
    }
    const std::string sentence =
        "Last year the company borrowed one point two million pounds to build the new factory.";
    // "1.2 million" of "borrowed £1.2 million to"; nothing when no amount is written in figures.
    const auto amountOf = [](const std::string& text) {
        // Takes the first number followed by a scale word, so "£1.2 million" gives "1.2 million"
        // and a wrong "£1.2 billion" gives "1.2 billion". Space between the two is optional and
        // comes out as one blank. The currency sign is left out, because the two recognizers may
        // write the currency differently. The expression is compiled once and reused by later
        // calls.
        std::smatch found;
        static const std::regex amount(R"((\d+(?:\.\d+)?)\s*(thousand|million|billion))");
        return std::regex_search(text, found, amount) ? found.str(1) + " " + found.str(2) : std::string();
    };
    // Four voice settings, six silences and two levels make 48 recordings, each recognized by both
    // sides.
    for (const auto& [voice, speed] : std::vector<std::pair<std::string, int>>{
             {"en-gb", 190}, {"en-us", 150}, {"en-gb", 145}, {"en-us", 185}}) {
        const std::vector<float> speech =
            tamsel::testing::spokenSamplesTrimmed(scratch_.path(), sentence, voice, speed);
        ASSERT_GT(speech.size(), 16000u) << "espeak-ng and sox made no speech";
        // The silences shift the speech against the 160-sample hop of the mel frames: 0.2 s is
        // 3200 samples, 20 whole hops, while 0.237 s is about 3792 and starts the speech between
        // two hops.
        for (const double before : {0.0, 0.013, 0.2, 0.237, 0.45, 0.8}) {
            for (const float gain : {1.0f, 0.3f}) {
                // As a 16-bit capture holds it.
                std::vector<float> samples = withSilence(speech, before, 0.4);
                for (float& sample : samples) {
                    // Rounds to a whole 16-bit step and scales back. A sample of 0.5 at gain 0.3
                    // becomes 0.15 * 32767, about 4915.05, then 4915 / 32768. The factor 32767
                    // keeps a full-scale 1.0 inside the positive 16-bit range.
                    sample = std::round(sample * gain * 32767.0f) / 32768.0f;
                }
                const std::string ours = recognize(samples).text;
                const std::optional<tamsel::testing::OnnxAsrPeer::Run> theirs = peer.recognize(samples);
                ASSERT_TRUE(theirs) << "onnx-asr stopped";
                // Names the whole setting and both texts, since one test covers many recordings
                // and a failure must be traceable to its own.
                const std::string where =
                    voice + " " + std::to_string(speed) + ", " + std::to_string(before) + " s before, gain " +
                    std::to_string(gain) + ": \"" + ours + "\", onnx-asr \"" + theirs->text + "\"";
                std::printf("%s\n", where.c_str());
                // The fixed value is checked apart from the peer's, so a failure tells a wrong
                // amount of ours from a peer that wrote another one.
                EXPECT_EQ(amountOf(ours), "1.2 million") << where;
                EXPECT_EQ(amountOf(ours), amountOf(theirs->text)) << where;
            }
        }
    }
}


// The words of a text with their letter case: letters, digits and apostrophes.
std::vector<std::string> casedWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be pushed.
    for (const char c : text + " ") {
        // Bytes with the high bit set belong to multi-byte UTF-8 characters and are kept, so
        // accented letters stay whole. Other punctuation is dropped without ending the word:
        // "o'clock." gives "o'clock" and "1.2" gives "12". A mark standing alone between spaces
        // gives no word.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '\'' || (c & 0x80) != 0) {
            word += c;
        } else if (std::isspace(static_cast<unsigned char>(c)) != 0 && !word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Maps one word to one word, so a lowered list keeps the indices of the list it was made from. The
// test below relies on that when it looks up the original spelling.
std::string lowered(std::string word) {
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    return word;
}

// Sentences to say, with words said twice that a seam must keep twice.
std::vector<std::string> sentencesToSay(std::size_t count) {
    const std::vector<std::string> repeated{"I was very very tired after the long walk home.", "No. No.",
                                            "She said that that was the last train of the day."};
    std::vector<std::string> sentences;
    // Each round adds a paragraph's two sentences and one of the repeated entries, and the count
    // is checked only between rounds, so the result can be longer than asked: 80 gives 27 rounds
    // and 81 entries. Both lists start over when they run out.
    for (std::size_t p = 0; sentences.size() < count; ++p) {
        const std::string& paragraph = marketSquareParagraphs()[p % marketSquareParagraphs().size()];
        for (std::size_t from = 0; from < paragraph.size();) {
            // Cuts after the full stop and skips the space. In "A b. C d." the stop is at 3, the
            // first piece is "A b." and the next one starts at 5. For the last sentence nothing is
            // found, so the end is the paragraph's size, and stepping past it ends the loop.
            const std::size_t stop = paragraph.find(". ", from);
            const std::size_t end = stop == std::string::npos ? paragraph.size() : stop + 1;
            sentences.push_back(paragraph.substr(from, end - from));
            from = end + 1;
        }
        // Added whole, so "No. No." stays one entry and the repeated word is spoken in one go.
        sentences.push_back(repeated[p % repeated.size()]);
    }
    return sentences;
}

// Quiet stretches longer than 0.1 s cut to 80 ms: speech with no pause a seam could lie in.
std::vector<float> withoutPauses(const std::vector<float>& speech) {
    std::vector<float> result;
    std::size_t quiet = 0;
    for (const float sample : speech) {
        // Counts the current run of samples below 0.01, and any louder sample starts it again. The
        // short dips of a voiced sound through zero therefore never add up to a pause.
        quiet = std::fabs(sample) < 0.01f ? quiet + 1 : 0;
        // Keeps the first 1280 samples, 80 ms, of a quiet run and drops the rest: a run of 1600
        // loses its last 320. Every run longer than 80 ms is shortened this way.
        if (quiet <= 1280) {
            result.push_back(sample);
        }
    }
    return result;
}

// One heard word and the time in seconds at which it starts in the recording.
struct TimedWord {
    std::string text;
    double seconds = 0;
};

// The words of a result with the time of each one's first piece, as casedWords writes them.
std::vector<TimedWord> timedWords(const sonqua::ASRResult& result) {
    std::vector<TimedWord> words;
    for (const sonqua::TokenTiming& timing : result.tokenTimings.value_or(std::vector<sonqua::TokenTiming>{})) {
        // A piece with a leading space begins a new word, as does the very first piece even
        // without one. The pieces " mar", "ket" and " square." give two words, the first with the
        // time of " mar".
        if (words.empty() || timing.token.starts_with(' ')) {
            words.push_back({"", timing.startTime});
        }
        words.back().text += timing.token;
    }
    std::vector<TimedWord> cased;
    for (const TimedWord& word : words) {
        // Punctuation goes only after the pieces are joined, so a full stop in a piece of its own
        // doesn't split a word. A group of nothing but punctuation disappears, and a group giving
        // several words gives them all the same time.
        for (const std::string& text : casedWords(word.text)) {
            cased.push_back({text, word.seconds});
        }
    }
    return cased;
}

// Long recordings of sentences in two voices at two speeds, recognized in windows, against onnx-asr's one
// pass of the same audio, sentences at a time: no word at a seam is lost, doubled or changed, none keeps a capital its window's
// start gave it inside a sentence, and words said twice stay twice. With a pause after each sentence the
// seams lie in pauses; the continuous recordings, with none longer than 0.1 s, have theirs in speech. Words
// written otherwise away from the seams, which a window's shorter context explains, are counted apart.
TEST_F(RealRecognizerTest, LongSpeechInWindowsIsWrittenAsOnePassWritesIt) {
    tamsel::testing::OnnxAsrPeer peer(
        tamsel::testing::OnnxAsrPeer::recognizerFolder(folder_, scratch_.path()), 4, scratch_.path());
    if (peer.unavailable()) {
        GTEST_SKIP() << *peer.unavailable();
    }
    // One long recording to build: its exact length, the voice and its speed, and whether the
    // silences inside and after sentences are kept.
    struct Recording {
        double seconds;
        std::string voice;
        int wordsPerMinute;
        bool pauses;
    };
    const std::vector<Recording> recordings{
        {61, "en-gb", 145, true},   {95, "en-us", 185, true},   {130, "en-us", 145, true},
        {180, "en-gb", 185, true},  {61, "en-us", 185, false},  {95, "en-gb", 145, false}};
    std::printf("%-7s %-6s %-5s %-6s %-6s %-5s %-7s %-7s %-8s %s\n", "length", "voice", "speed", "pauses",
                "seams", "lost", "doubled", "changed", "capitals", "elsewhere");
    const std::vector<std::string> sentences = sentencesToSay(80);
    for (const Recording& recording : recordings) {
        const std::string name = std::to_string(static_cast<int>(recording.seconds)) + " s " + recording.voice +
                                 " " + std::to_string(recording.wordsPerMinute) +
                                 (recording.pauses ? "" : " continuous");
        // 14,400 samples are 0.9 s. For the continuous recordings 800 samples, 0.05 s, only keep
        // neighbouring sentences from running into each other.
        const std::size_t gap = recording.pauses ? 14400 : 800;
        std::vector<float> samples(8000, 0.0f);
        // Where each sentence's audio ends, halfway into the silence after it.
        std::vector<std::size_t> sentenceEnds;
        // Adds sentences until the length is reached. The last one may run past it and is cut by
        // the resize after the loop, which does no harm because the reference is what the peer
        // hears in the same samples, not the written text.
        for (std::size_t next = 0; static_cast<double>(samples.size()) / 16000 < recording.seconds; ++next) {
            // Fails the test when the sentences run out, instead of reading past the end of the
            // list.
            ASSERT_LT(next, sentences.size()) << name;
            std::vector<float> speech = tamsel::testing::spokenSamplesTrimmed(
                scratch_.path(), sentences[next], recording.voice, recording.wordsPerMinute);
            ASSERT_GT(speech.size(), 8000u) << "espeak-ng and sox made no speech";
            if (!recording.pauses) {
                // Removes the pauses inside the sentence; those between sentences are already
                // short through the gap.
                speech = withoutPauses(speech);
            }
            samples.insert(samples.end(), speech.begin(), speech.end());
            // Must come before the gap is appended: the size is still the end of the speech, so
            // half the gap lands in the middle of the silence.
            sentenceEnds.push_back(samples.size() + gap / 2);
            samples.resize(samples.size() + gap, 0.0f);
        }
        samples.resize(static_cast<std::size_t>(recording.seconds * 16000), 0.0f);

        sonqua::TdtDecoderState state = sonqua::TdtDecoderState::make(2);
        const std::vector<TimedWord> heard =
            timedWords(sonqua::AsrTranscription::transcribe(*manager_, samples, state));
        // onnx-asr's one pass over each run of whole sentences up to 25 s: one pass over minutes of audio
        // loses whole sentences of its own (130 s here lost 40 words that every window heard).
        std::vector<std::string> whole;
        // Cuts the recording into runs that end between sentences. With ends at 10, 20 and 30 s
        // the first run takes two sentences and stops at 20 s, as the third would make it 30 s;
        // the second run starts there and takes the rest.
        for (std::size_t from = 0, s = 0; from < samples.size();) {
            std::size_t to = from;
            // The first sentence of a run is taken whatever its length, so every run moves
            // forward. The ends only grow and lie beyond the start of the run, so the unsigned
            // difference can't wrap.
            while (s < sentenceEnds.size() && (to == from || sentenceEnds[s] - from <= 25 * 16000)) {
                to = sentenceEnds[s++];
            }
            // The run with the last sentence goes on to the end of the audio, so no samples are
            // left over. A run that got nowhere does the same, which ends the loop.
            if (s == sentenceEnds.size() || to <= from) {
                to = samples.size();
            }
            // The end noted for the last sentence can lie beyond the samples, because the
            // recording was cut to its length after the ends were noted.
            to = std::min(to, samples.size());
            const std::optional<tamsel::testing::OnnxAsrPeer::Run> onePass = peer.recognize(
                std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(from),
                                   samples.begin() + static_cast<std::ptrdiff_t>(to)));
            ASSERT_TRUE(onePass) << "onnx-asr stopped";
            const std::vector<std::string> words = casedWords(onePass->text);
            whole.insert(whole.end(), words.begin(), words.end());
            from = to;
        }
        // Where the windows meet, as the driver plans them.
        const sonqua::ChunkProcessor processor(std::make_shared<sonqua::ArrayAudioSampleSource>(samples));
        // Uses the context, version and window size of the manager that did the transcription, so
        // the windows planned here are those it read.
        const auto layout =
            processor.chunkLayout(manager_->melChunkContext(), manager_->modelVersion(), manager_->windowSamples());
        // A seam's words are those both windows heard, and the next on either side.
        std::vector<std::pair<double, double>> seams;
        const std::vector<sonqua::PlannedWindow> windows = processor.plannedWindows(
            layout.chunkSamples, processor.speechEndSamples(), manager_->padsToWindow());
        // Starts at 1 because a seam needs a window before it; a recording read in one window has
        // none. If one window reads up to 15 s and the next starts at 13 s, the seam covers 12.5
        // to 15.5 s.
        for (std::size_t i = 1; i < windows.size(); ++i) {
            seams.emplace_back(static_cast<double>(windows[i].readStart) / 16000 - 0.5,
                               static_cast<double>(windows[i - 1].readEnd) / 16000 + 0.5);
        }
        const auto nearSeam = [&seams](double seconds) {
            return std::any_of(seams.begin(), seams.end(),
                               [&](const auto& seam) { return seconds >= seam.first && seconds <= seam.second; });
        };

        // Aligned in lower case, so that a word differing only in its capital counts as a match
        // and not as a substitution. The spelling is compared afterwards through the same indices.
        std::vector<std::string> wholeLower;
        std::transform(whole.begin(), whole.end(), std::back_inserter(wholeLower), lowered);
        std::vector<std::string> heardLower;
        for (const TimedWord& word : heard) {
            heardLower.push_back(lowered(word.text));
        }
        // The one pass's words around a place, for the failure's message.
        const auto around = [&whole](int at) {
            // Shows up to five words before the place and five from it on, held within the list at
            // both ends.
            std::string words;
            for (int i = std::max(at - 5, 0); i < std::min<int>(at + 5, static_cast<int>(whole.size())); ++i) {
                words += (words.empty() ? "" : " ") + whole[static_cast<std::size_t>(i)];
            }
            return words;
        };
        int lost = 0;
        int doubled = 0;
        int changed = 0;
        int capitals = 0;
        int elsewhere = 0;
        // The peer's words are the reference and ours the hypothesis: an insertion is a word only
        // we wrote, a deletion one only the peer wrote.
        for (const WordEdit& edit : tamsel::testing::alignWords(wholeLower, heardLower)) {
            // Only a match with the same capitals is finished here. One that differs in case goes
            // on and is judged like the other edits.
            if (edit.kind == WordEdit::Kind::match &&
                heard[static_cast<std::size_t>(edit.hypothesis)].text == whole[static_cast<std::size_t>(edit.reference)]) {
                continue;
            }
            // A lost word's time is that of the next word heard.
            const double seconds =
                heard.empty() ? 0 : heard[std::min(static_cast<std::size_t>(edit.hypothesis), heard.size() - 1)].seconds;
            // A lost word has no heard word of its own, and its index can be one past the end of
            // the list, so the text stays empty and the time above is held to the last word heard.
            // An added word has no counterpart in the peer's list in the same way.
            const std::string ours =
                edit.kind == WordEdit::Kind::deletion ? "" : heard[static_cast<std::size_t>(edit.hypothesis)].text;
            const std::string theirs =
                edit.kind == WordEdit::Kind::insertion ? "" : whole[static_cast<std::size_t>(edit.reference)];
            const std::string where = name + " at " + std::to_string(seconds) + " s (\"" + around(edit.reference) + "\")";
            // Differences away from the seams are printed and counted but fail nothing.
            if (!nearSeam(seconds)) {
                ++elsewhere;
                std::printf("  away from the seams: \"%s\" for \"%s\" at %.2f s\n", ours.c_str(), theirs.c_str(),
                            seconds);
                continue;
            }
            switch (edit.kind) {
            case WordEdit::Kind::insertion:
                ++doubled;
                ADD_FAILURE() << "\"" << ours << "\" was added, " << where;
                break;
            case WordEdit::Kind::deletion:
                ++lost;
                ADD_FAILURE() << "\"" << theirs << "\" was lost, " << where;
                break;
            case WordEdit::Kind::substitution:
                ++changed;
                ADD_FAILURE() << "\"" << ours << "\" for \"" << theirs << "\", " << where;
                break;
            // Equal words with equal capitals were passed over above, so a match that gets here
            // differs in its capitals.
            case WordEdit::Kind::match:
                ++capitals;
                ADD_FAILURE() << "\"" << ours << "\" for \"" << theirs << "\", " << where;
                break;
            }
        }
        // The columns follow the header printed before the loop, so both formats have to change
        // together.
        std::printf("%-7.0f %-6s %-5d %-6s %-6zu %-5d %-7d %-7d %-8d %d\n", recording.seconds,
                    recording.voice.c_str(), recording.wordsPerMinute, recording.pauses ? "0.9 s" : "none",
                    seams.size(), lost, doubled, changed, capitals, elsewhere);
    }
}

} // namespace

/*
 * Checks the parts of the sliding-window recognizer that need no model: its configuration, the
 * buffer that cuts audio into windows, and the transcript that gathers their text. Buffer
 * positions are absolute sample numbers at 16 kHz, counted from the last reset, so expected
 * windows can be worked out by hand. A buffer gives its regular windows first and flushes the rest
 * afterwards. The transcript keeps a confirmed part followed by a volatile part, and text moves
 * from the second to the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowBuffer.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowTranscript.h"

namespace {

using sonqua::SlidingWindowAsrConfig;
using sonqua::SlidingWindowAsrError;
using sonqua::SlidingWindowBuffer;
using sonqua::SlidingWindowTranscript;
using Replacement = sonqua::RescoringResult;

TEST(SlidingWindowAsrConfigTest, WindowsUpTo15SecondsPassValidation) {
    const SlidingWindowAsrConfig presets = SlidingWindowAsrConfig::defaultConfig();
    // 2 s left context, 11 s chunk and 2 s right context make 15 s, or 240000 samples: exactly the
    // limit, which still passes.
    EXPECT_EQ(presets.windowSamples(), 240000);
    EXPECT_NO_THROW(presets.validate());
    EXPECT_EQ(SlidingWindowAsrConfig::streaming().confirmationThreshold, 0.8);
    EXPECT_EQ(SlidingWindowAsrConfig::streaming().hypothesisChunkSeconds, 1.0);

    SlidingWindowAsrConfig wide;
    // One second more than the preset: 3 + 11 + 2 = 16 s, or 256000 samples.
    wide.leftContextSeconds = 3;
    try {
        wide.validate();
        ADD_FAILURE();
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.errorCase(), SlidingWindowAsrError::Case::invalidConfiguration);
        EXPECT_STREQ(error.what(),
                     "Invalid configuration: leftContextSeconds + chunkSeconds + rightContextSeconds "
                     "= 16.0s (256000 samples) exceeds the model's maximum input of 15.0s (240000 "
                     "samples at 16 kHz)");
    }

    // Durations outside the contract, and a chunk that would cut the same window forever.
    for (const auto& [left, chunk] :
         {std::pair{-1.0, 11.0}, std::pair{2.0, std::nan("")}, std::pair{2.0, 0.00001},
          std::pair{std::numeric_limits<double>::infinity(), 1.0}}) {
        // The bad values are a negative, a NaN, a chunk of 0.00001 s (0.16 of a sample, so the
        // window would not advance) and an infinity. NaN compares false with everything, so a
        // plain range comparison can let it through.
        SlidingWindowAsrConfig config;
        config.leftContextSeconds = left;
        config.chunkSeconds = chunk;
        try {
            config.validate();
            ADD_FAILURE() << left << " " << chunk;
        } catch (const SlidingWindowAsrError& error) {
            EXPECT_EQ(error.errorCase(), SlidingWindowAsrError::Case::invalidConfiguration);
        }
    }

    struct Case {
        double chunk;
        double hypothesis;
    };
    // The expected hypothesis length is half the chunk, capped at one second: 1.5 s gives 0.75,
    // while 4 s would give 2 and is held at 1.0. A NaN chunk ends at the cap too.
    for (const Case& c : {Case{1.5, 0.75}, Case{4, 1.0}, Case{NAN, 1.0}}) {
        const auto custom = SlidingWindowAsrConfig::custom(c.chunk, 0.7);
        EXPECT_EQ(custom.hypothesisChunkSeconds, c.hypothesis) << c.chunk;
        EXPECT_EQ(custom.confirmationThreshold, 0.7);
        EXPECT_EQ(custom.leftContextSeconds, 2.0);
    }

    // The underlying recognizer keeps its defaults, with the decoder settings given.
    EXPECT_EQ(presets.asrConfig(), sonqua::ASRConfig());
    sonqua::TdtConfig tdt;
    tdt.blankId = 1024;
    // The preset object is const, so applying() hands back a changed configuration and leaves this
    // one as it was.
    EXPECT_EQ(presets.applying(tdt).asrConfig().tdtConfig.blankId, 1024);
    EXPECT_EQ(presets.applying(sonqua::Language::german).language, sonqua::Language::german);
}

// The presets: chunk 176000, left and right context 32000 samples.
class SlidingWindowBufferTest : public ::testing::Test {
protected:
    using Range = std::pair<std::int64_t, std::int64_t>;
    using Ranges = std::vector<Range>;

    // Takes the absolute position to fill up to, not a number of samples. It must not lie before
    // buffer.end(): the negative difference would become a huge size in the cast.
    void receive(std::int64_t until) {
        const std::int64_t count = until - buffer.end();
        buffer.append(std::vector<float>(static_cast<std::size_t>(count), 0.0f));
    }
    // Gives a window as a half-open range, so its end is the first sample not in it.
    static Range range(const SlidingWindowBuffer::Window& window) {
        return {window.startSample, window.startSample + static_cast<std::int64_t>(window.samples.size())};
    }
    SlidingWindowBuffer buffer{176000, 32000, 32000};
};

TEST_F(SlidingWindowBufferTest, WindowsFollowTheChunkAndKeepTheirLeftContext) {
    // The first window has no left context and needs chunk plus look-ahead, 176000 + 32000 =
    // 208000 samples. This is one short.
    receive(207999);
    EXPECT_FALSE(buffer.nextWindow());
    receive(208000);
    auto window = buffer.nextWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(range(*window), Range(0, 208000));
    EXPECT_FALSE(window->isLast);
    EXPECT_FALSE(buffer.nextWindow());
    receive(384000);
    // The second chunk starts at 176000. With its left context the window begins at 144000, and
    // with its look-ahead it ends at 176000 + 176000 + 32000 = 384000.
    EXPECT_EQ(range(*buffer.nextWindow()), Range(144000, 384000));
    // Samples before the window just given are dropped, so the memory held stays at one full
    // window, 240000 samples, however long the stream runs.
    EXPECT_EQ(buffer.startIndex(), 144000);
    receive(560000);
    EXPECT_EQ(range(*buffer.nextWindow()), Range(320000, 560000));
    EXPECT_EQ(buffer.keptSamples(), 240000u);

    // Reset also returns the positions to zero; otherwise receive() would append a negative count
    // and the window would not start at 0.
    buffer.reset();
    receive(208000);
    EXPECT_EQ(range(*buffer.nextWindow()), Range(0, 208000));
}

TEST_F(SlidingWindowBufferTest, TheRestIsFlushedInChunksWhoseLastReachesBack) {
    struct Case {
        std::int64_t end;
        Ranges flushed;
    };
    // At 540000 the regular windows stop with the next chunk at 352000. The first flush runs from
    // 320000 to 352000 + 176000 = 528000. The last must end at 540000 and reaches back 208000
    // samples, to 332000, so it overlaps the one before instead of being short.
    const std::vector<Case> cases{
        {100000, {{0, 100000}}},
        {400000, {{192000, 400000}}},
        {540000, {{320000, 528000}, {332000, 540000}}},
        // The look-ahead of the last full window, reaching back a chunk and its left context.
        {384000, {{176000, 384000}}},
    };
    for (const Case& c : cases) {
        buffer.reset();
        receive(c.end);
        // Takes the regular windows first, because flushing begins at the chunk where they
        // stopped.
        while (buffer.nextWindow()) {
        }
        Ranges ranges;
        while (auto window = buffer.nextFlushWindow()) {
            ranges.push_back(range(*window));
            EXPECT_EQ(window->isLast, range(*window).second == c.end) << c.end;
        }
        EXPECT_EQ(ranges, c.flushed) << c.end;
    }
}

TEST(SlidingWindowTranscriptTest, RedecodedTextIsCutFromTheEnd) {
    struct Case {
        std::string confirmed;
        std::string volatileText;
        std::vector<std::string> candidates;
        std::string expectedConfirmed;
        std::string expectedVolatile;
    };
    const std::vector<Case> cases{
        {"", "the cat sat", {"cat sat"}, "", "the"},
        {"", "cat sat", {"cat sat"}, "", ""},
        // The word as shown after rescoring is the second candidate.
        {"", "the Zephyra", {"zefira", "Zephyra"}, "", "the"},
        {"we saw the", "", {"the"}, "we saw", ""},
        // Only whole words after a space count.
        {"", "the category", {"gory"}, "", "the category"},
        {"a b", "c d", {"b"}, "a", "c d"},
    };
    for (const Case& c : cases) {
        SlidingWindowTranscript transcript;
        // Adding a confirmed window promotes the text already there and leaves the new text
        // volatile. After these two calls the first text is therefore confirmed and the second
        // volatile, even where the second is empty.
        transcript.add(c.confirmed, true);
        transcript.add(c.volatileText, true);
        ASSERT_EQ(transcript.confirmed(), c.confirmed);
        // The confirmed part is cut as well, even when volatile text follows it: "a b" with "c d"
        // and the candidate "b" becomes "a" with "c d".
        transcript.removeTrailing(c.candidates);
        EXPECT_EQ(transcript.confirmed(), c.expectedConfirmed) << c.volatileText;
        EXPECT_EQ(transcript.volatileText(), c.expectedVolatile) << c.volatileText;
    }
}

TEST(SlidingWindowTranscriptTest, AConfirmedWindowPromotesTheVolatileTextBeforeIt) {
    SlidingWindowTranscript transcript;
    transcript.add("the cat", false);
    // An empty window must add nothing, not even a space, or the joined text below would hold two
    // in a row.
    transcript.add("", false);
    transcript.add("sat", false);
    EXPECT_EQ(transcript.volatileText(), "the cat sat");
    // The confirmation applies to what was shown before, "the cat sat"; the new words stay
    // volatile until the next confirmed window.
    transcript.add("on the", true);
    EXPECT_EQ(transcript.confirmed(), "the cat sat");
    EXPECT_EQ(transcript.volatileText(), "on the");
    transcript.add("mat", true);
    EXPECT_EQ(transcript.joined(), "the cat sat on the mat");
    EXPECT_EQ(SlidingWindowTranscript::appendingVolatile("", ""), "");
}

TEST(SlidingWindowTranscriptTest, TheLastWordShownIsTheReplacementOfTheLastRawWord) {
    // The original word has a capital and a comma that the raw text "zefira" lacks, so the match
    // has to ignore case and punctuation.
    const Replacement zephyra{.originalWord = "Zefira,", .replacementWord = "Zephyra", .shouldReplace = true};
    Replacement declined = zephyra;
    declined.shouldReplace = false;
    Replacement empty = zephyra;
    empty.replacementWord = "";
    struct Case {
        std::string raw;
        std::string rendered;
        std::vector<Replacement> replacements;
        std::optional<std::string> expected;
    };
    // Without a usable replacement for the last raw word, the answer is the last word of the
    // rendered text, punctuation included: "zefira." for the empty replacement. In "zefira the"
    // the replacement belongs to an earlier word, so "the" is returned. Blank raw or rendered text
    // has no last word.
    const std::vector<Case> cases{
        {"the zefira", "the Zephyra", {zephyra}, "Zephyra"},
        {"the zefira", "the zefira", {declined}, "zefira"},
        {"the zefira", "the zefira.", {empty}, "zefira."},
        {"zefira the", "Zephyra the", {zephyra}, "the"},
        {"  ", "x", {}, std::nullopt},
        {"a", "", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlidingWindowTranscript::renderedLastWord(c.raw, c.rendered, c.replacements), c.expected)
            << c.raw << " / " << c.rendered;
    }
}

} // namespace

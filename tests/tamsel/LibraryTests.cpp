/*
 * Checks the exact text that Library gives for meetings, dictations and searches, and the
 * LibraryError it throws when it refuses a request. Apart from the range test, which needs no
 * store, a test writes records through builder_ into a temporary folder and then reads them
 * through a Library opened read-only on that folder. A test that calls library() gets a new reader
 * for each call, so it sees what was written just before; tests about reuse hold one Library or
 * share an answers file between several. Times are offsets from midnight on 14 March 2025, which
 * keeps the expected dates and clock times fixed.
 */
#include "tamsel/Library.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "Platform/Testing/WordListSpellChecker.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/HunspellSpellChecker.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::cli {
namespace {

namespace fs = std::filesystem;
using Channel = Segment::Channel;
using tamsel::testing::onMarch14;

// The message of the LibraryError `body` throws, with its case.
template <typename Body> std::pair<LibraryError::Case, std::string> refusal(Body body) {
    // Only a LibraryError is caught, so an exception of another type leaves this function and
    // fails the test under its own message.
    try {
        body();
    } catch (const LibraryError& error) {
        return {error.value(), error.what()};
    }
    // ADD_FAILURE records the failure without stopping, so a value must still be returned; the
    // empty pair then goes into the caller's comparison.
    ADD_FAILURE() << "no LibraryError";
    return {};
}

// Counts line ends, not lines: a last line without '\n' adds nothing. The lists end each entry
// with '\n', so for meetings this is the number of entries, and for dictations it includes the
// blank lines between blocks.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// GoogleTest makes a new fixture for each test, so each one starts with an empty folder and store,
// and the messages for "none yet" can be checked before the first insert.
class LibraryTests : public ::testing::Test {
protected:
    LibraryTests() : builder_(folder_.path()) {}

    // Opens the store again on each call. A test that needs state kept between two reads must hold
    // the returned Library instead of calling this twice.
    Library library() const { return Library(Store::readOnlyAt(folder_.path())); }

    // Must stay above builder_: members are built in the order they are declared and destroyed in
    // reverse, so the folder exists before the builder takes its path and outlives the builder's
    // store.
    tamsel::testing::TemporaryDirectory folder_;
    tamsel::testing::StoreBuilder builder_;
};

TEST_F(LibraryTests, RangesReadClockTextsAndIncludeTheLastSecond) {
    using Range = Transcript::Range;
    // No bound at all gives no range, which is different from a range that starts at 0 and has no
    // end.
    EXPECT_EQ(Library::range(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(Library::range("90", std::nullopt), (Range{90'000, std::nullopt}));
    // The end takes in its whole second: 1:02:03 is 3,723 s, so the range ends at 3,723,000 + 999
    // ms. The start is the first millisecond of its second.
    EXPECT_EQ(Library::range("1:30", "1:02:03"), (Range{90'000, 3'723'999}));
    // A missing start becomes 0, while a missing end stays open. The leading field may pass 59:
    // 75:00 is 4,500 s.
    EXPECT_EQ(Library::range(std::nullopt, "75:00"), (Range{0, 4'500'999}));
    // Equal texts are not inverted; they ask for one second, 60,000 to 60,999 ms.
    EXPECT_EQ(Library::range("1:00", "1:00"), (Range{60'000, 60'999}));
    // Six digits are the longest number shown to be accepted; the seven of "1234567" are refused
    // below.
    EXPECT_EQ(Library::range("999999", std::nullopt), (Range{999'999'000, std::nullopt}));

    // The message repeats the bounds as clock texts, so the caller can see which two were
    // compared.
    EXPECT_EQ(
        refusal([] { Library::range("1:00", "0:59"); }),
        std::pair(LibraryError::usage, std::string("The range is inverted: from 1:00 is after to 0:59.")));
    // Each text breaks one part of the form: a later field above 59, an empty field, a space, a
    // sign, too many digits, a fourth field, or a fraction.
    for (const char* text : {"1:60", "1::2", " 1", "+1", "1234567", "", ":", "1:2:3:4", "1.5", "-1", "1:"}) {
        EXPECT_EQ(refusal([&] { Library::range(text, std::nullopt); }).second,
                  "from needs seconds, m:ss, or h:mm:ss.")
            << text;
        // The start is a good "0" here, so the refusal can only come from the end and must name
        // "to".
        EXPECT_EQ(refusal([&] { Library::range("0", std::string(text)); }).second,
                  "to needs seconds, m:ss, or h:mm:ss.")
            << text;
    }
}

TEST_F(LibraryTests, MeetingLinesShowSourceStateDurationAndAttendees) {
    // record() only builds the meeting, so its source and attendees can be set before it is
    // inserted. The meetings made by builder_.meeting below are stored at once.
    Meeting ready = tamsel::testing::StoreBuilder::record("Ready one", onMarch14(9 * 3600), 1805);
    ready.source = "zoom.us";
    ready.attendees = {"Ann", "Bo"};
    builder_.store().insert(ready);
    Meeting processing =
        builder_.meeting("Processing one", onMarch14(10 * 3600), 1800, Meeting::State::processing);
    Meeting recording =
        builder_.meeting("Recording one", onMarch14(11 * 3600), std::nullopt, Meeting::State::recording);
    Meeting failed = builder_.meeting("Failed one", onMarch14(12 * 3600), 60, Meeting::State::failed);

    // The newest comes first, although the meetings were inserted oldest first. The recording has
    // no end and so no duration, the failed meeting carries no mark for its state, and 1,805 s
    // reads as 30:05.
    EXPECT_EQ(library().listMeetings(20, std::nullopt, std::nullopt),
              "2025-03-14 12:00  Failed one  1:00  " + failed.id.uuidString() + "\n" +
                  "2025-03-14 11:00  Recording one  (recording)  " + recording.id.uuidString() + "\n" +
                  "2025-03-14 10:00  Processing one  (processing)  30:00  " + processing.id.uuidString() +
                  "\n" + "2025-03-14 09:00  Ready one  (zoom.us)  30:05  with Ann, Bo  " +
                  ready.id.uuidString() + "\n");
}

TEST_F(LibraryTests, MeetingListsAreClampedAndBoundedByLocalDays) {
    // An empty store gives two answers: "yet" when no day was asked for, "in that range" as soon
    // as one bound is given.
    EXPECT_EQ(library().listMeetings(20, std::nullopt, std::nullopt), "No meetings yet.\n");
    EXPECT_EQ(library().listMeetings(20, std::nullopt, "2025-03-14"), "No meetings in that range.\n");
    // A day that can't be read is not refused; it gives the same answer as a range with nothing in
    // it.
    EXPECT_EQ(library().listMeetings(20, "not a day", std::nullopt), "No meetings in that range.\n");

    // These start at midnight on 13 March and go back a minute at a time, so none falls on the
    // 14th. With the two meetings below the store holds 203, enough to show the upper limit of
    // 200.
    for (int index = 0; index < 201; ++index) {
        builder_.meeting("Meeting " + std::to_string(index), onMarch14(-86'400.0 - index * 60));
    }
    // The last minute of the 14th and the first moment of the 15th stand on either side of the
    // bound: a day used as the upper bound runs up to the next midnight and leaves that midnight
    // out.
    builder_.meeting("Late", onMarch14(86'400 - 60));
    builder_.meeting("Next day", onMarch14(86'400));
    // Limits are clamped and not refused: 0 and -5 give one meeting, 500 gives 200, and 7 is used
    // as it is.
    for (auto [limit, expected] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{7, 7}, std::pair{500, 200}}) {
        EXPECT_EQ(lineCount(library().listMeetings(limit, std::nullopt, std::nullopt)), expected) << limit;
    }
    std::string day = library().listMeetings(20, "2025-03-14", "2025-03-14");
    EXPECT_EQ(lineCount(day), 1u);
    EXPECT_NE(day.find("2025-03-14 23:59  Late"), std::string::npos);
    // The day bound is applied before the limit. Were it the other way round, "Next day" would
    // take the single place and then be dropped, leaving nothing.
    EXPECT_EQ(library().listMeetings(1, std::nullopt, "2025-03-14").find("2025-03-14 23:59  Late"), 0u);
}

TEST_F(LibraryTests, DictationBlocksShowAppCleanupAndRawText) {
    EXPECT_EQ(library().listDictations(20, std::nullopt, std::nullopt), "No dictations yet.\n");
    EXPECT_EQ(library().listDictations(20, std::nullopt, "2025-03-14"), "No dictations in that range.\n");

    // The four dictations cover the parts of a block one by one: an outcome with its time, no
    // outcome, a time without an outcome, and an outcome without a time.
    Dictation cleaned;
    cleaned.id = platform::UUID::random();
    cleaned.createdAt = onMarch14(9 * 3600);
    cleaned.rawText = "um send the budget";
    cleaned.cleanText = "Send the budget.";
    cleaned.targetBundleID = "org.mozilla.firefox";
    cleaned.cleanup = CleanupOutcome::used;
    cleaned.cleanupMs = 350;
    builder_.store().insert(cleaned);
    // Raw and clean text are equal here, so the block has no "raw:" line; that line appears only
    // where the two differ.
    Dictation plain = builder_.dictation("Same budget text", "Same budget text", onMarch14(8 * 3600));
    // Copying keeps the remaining fields the same, but each copy needs a new id to be a record of
    // its own, and an earlier time to fix its place in the list.
    Dictation timedOnly = plain;
    timedOnly.id = platform::UUID::random();
    timedOnly.createdAt = onMarch14(7 * 3600);
    // A time with no outcome shows nothing: the expected heading for 07:00 has no cleanup part.
    timedOnly.cleanupMs = 20;
    // Without clean text the block falls back to the raw text, and doesn't repeat it as a "raw:"
    // line.
    timedOnly.cleanText.reset();
    timedOnly.rawText = "No outcome";
    builder_.store().insert(timedOnly);
    Dictation missed = timedOnly;
    missed.id = platform::UUID::random();
    missed.createdAt = onMarch14(6 * 3600);
    missed.cleanup = CleanupOutcome::missed;
    missed.cleanupMs.reset();
    missed.rawText = "Missed one";
    builder_.store().insert(missed);

    EXPECT_EQ(library().listDictations(20, std::nullopt, std::nullopt),
              "2025-03-14 09:00  org.mozilla.firefox  cleanup: used (350 ms)\nSend the budget.\n"
              "raw: um send the budget\n"
              "\n2025-03-14 08:00  unknown app\nSame budget text\n"
              "\n2025-03-14 07:00  unknown app\nNo outcome\n"
              "\n2025-03-14 06:00  unknown app  cleanup: missed\nMissed one\n");
    // Case doesn't matter: "BUDGET" finds the first two dictations. Their blocks are three lines
    // and two lines, with one blank line between them, which makes six line ends.
    EXPECT_EQ(lineCount(library().listDictations(20, "BUDGET", std::nullopt)), 6u);
    EXPECT_EQ(library().listDictations(20, "roadmap", std::nullopt), "No dictations matched.\n");
    // The dictations with this word are on the 14th, so the start day shuts them out. With a query
    // given, the answer speaks of matching and not of the range.
    EXPECT_EQ(library().listDictations(20, "budget", "2025-03-15"), "No dictations matched.\n");
    // A query left empty once its stopwords are gone is refused as a usage error; it neither lists
    // everything nor claims that nothing matched.
    EXPECT_EQ(
        refusal([&] { library().listDictations(20, "is a I", std::nullopt); }),
        std::pair(LibraryError::usage, std::string("Search needs at least one word that isn't a stopword.")));
}

TEST_F(LibraryTests, SearchWritesOneBlockPerPassage) {
    Meeting meeting = builder_.meeting("Budget review", onMarch14(9 * 3600));
    // Only the first of these two lines holds "budget", yet both are expected in the result,
    // because a hit brings the passage around it and not just the matching line.
    builder_.say(meeting, Channel::you, {"the budget is late", "roadmap next"}, 0, 100'000);
    builder_.say(meeting, Channel::others, {"budget agreed"}, 200'000);

    const std::string heading = "### Budget review\n2025-03-14 at ";
    const std::string id = ", meeting " + meeting.id.uuidString() + "\n\n";
    // One meeting with two passages gives two blocks, each with its own heading and start time;
    // 200,000 ms reads as 3:20.
    EXPECT_EQ(library().searchMeetings(AskSearch{"budget"}),
              heading + "0:00" + id + "You: the budget is late roadmap next\n\n" + heading + "3:20" + id +
                  "Others: budget agreed\n");
    // The further filter must hold as well as the words: "budget" alone found two passages, and
    // "sync" fits nothing in this meeting.
    EXPECT_EQ(library().searchMeetings(AskSearch{"budget", std::nullopt, std::nullopt, "sync"}),
              "No meetings matched.\n");
    EXPECT_EQ(refusal([&] { library().searchMeetings(AskSearch{"what is it"}); }).second,
              "Search needs at least one word that isn't a stopword.");
}

TEST_F(LibraryTests, MeetingsAreChosenByIdOrNewest) {
    // With no id and nothing stored there is no newest meeting to fall back on, so this is a
    // notFound refusal, where the lists answer with plain text.
    EXPECT_EQ(
        refusal([&] { library().getMeeting(std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt); }),
        std::pair(LibraryError::notFound, std::string("No meetings yet.")));
    builder_.meeting("Older", onMarch14(3600));
    builder_.meeting("Newest", onMarch14(7200));
    EXPECT_TRUE(library()
                    .getMeeting(std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt)
                    .starts_with("# Newest\n"));
    // An unknown id is refused even though the store has meetings; the newest is used only when no
    // id is given.
    platform::UUID unknown = platform::UUID::random();
    EXPECT_EQ(refusal([&] { library().getMeeting(unknown, 0, std::nullopt, std::nullopt, std::nullopt); }),
              std::pair(LibraryError::notFound, "No meeting has id " + unknown.uuidString() + "."));
}

TEST_F(LibraryTests, MeetingHeadersTellStateAndRange) {
    Meeting finished = builder_.meeting("Finished", onMarch14(3600), 1800);
    builder_.say(finished, Channel::you, {"hello"}, 0);
    builder_.say(finished, Channel::others, {"middle"}, 60'000);
    builder_.say(finished, Channel::you, {"bye"}, 120'000);
    Meeting recording = builder_.meeting("Live", onMarch14(7200), std::nullopt, Meeting::State::recording);
    Meeting processing = builder_.meeting("Busy", onMarch14(9000), 60, Meeting::State::processing);

    // From 1:00 to 1:00 covers 60,000 to 60,999 ms, so of the three lines only the middle one, at
    // 60,000, is in the transcript.
    std::string ranged = library().getMeeting(finished.id, 0, std::nullopt, "1:00", "1:00");
    EXPECT_NE(ranged.find("\nRange: 1:00\u20131:00\n"), std::string::npos);
    EXPECT_TRUE(ranged.ends_with("\n## Transcript\n\n**Others** (1:00)\nmiddle\n"));
    EXPECT_NE(library()
                  .getMeeting(finished.id, 0, std::nullopt, std::nullopt, "0:30")
                  .find("\nRange: 0:00\u20130:30\n"),
              std::string::npos);
    // The meeting lasts 1,800 s. A start exactly at its end is still accepted, and the one a
    // second later below is the first to be refused.
    EXPECT_NE(library()
                  .getMeeting(finished.id, 0, std::nullopt, "30:00", std::nullopt)
                  .find("\nRange: 30:00\u2013end\n"),
              std::string::npos);
    EXPECT_EQ(refusal([&] { library().getMeeting(finished.id, 0, std::nullopt, "30:01", std::nullopt); }),
              std::pair(LibraryError::usage,
                        std::string("The range starts at 30:01, after the meeting ends at 30:00.")));

    // A meeting still being recorded has no end to compare with, so even a start at 999:00 is
    // accepted, and the transcript says that the range holds no speech.
    std::string live = library().getMeeting(recording.id, 0, std::nullopt, "999:00", std::nullopt);
    EXPECT_NE(live.find("\nStill recording; speaker labels arrive after the call.\nRange: 999:00\u2013end\n"),
              std::string::npos);
    EXPECT_TRUE(live.ends_with("\nNo speech in this range.\n"));
    EXPECT_NE(library()
                  .getMeeting(processing.id, 0, std::nullopt, std::nullopt, std::nullopt)
                  .find("\nStill processing; speaker labels arrive when it finishes.\n"),
              std::string::npos);
}

// A meeting whose transcription failed is not still processing: the transcriber takes it up again
// only when the user retries it in the app. The lists and its markdown say it failed and why.
TEST_F(LibraryTests, AMeetingWhoseTranscriptionFailedSaysSoAndWhy) {
    const std::string retry =
        "The audio is saved: choose Retry transcript on the meeting's page in Tamsel Voice "
        "to try again.";
    // One case: the state and error to store, the marks the list puts after the title, and the
    // lines expected between the date line and the transcript heading.
    struct Shown {
        Meeting::State state;
        std::optional<std::string> error;
        std::string marks;
        std::vector<std::string> headers;
    };
    // An empty error still counts as a failure, only without a reason, while nullopt means that no
    // failure was recorded. Code that tests the text instead of the optional would mix up the
    // second and fourth cases.
    const std::vector<Shown> cases{
        {Meeting::State::processing,
         "A server with the specified hostname could not be found.",
         "  (transcription failed: A server with the specified hostname could not be found.)",
         {"Transcription failed: A server with the specified hostname could not be found.", retry}},
        {Meeting::State::processing, "", "  (transcription failed)", {"Transcription failed.", retry}},
        // Whatever the reason says, a list keeps one line per meeting.
        {Meeting::State::recording,
         " The model stopped.\r\nIt is gone.\n",
         "  (recording)  (transcription failed: The model stopped. It is gone.)",
         {"Still recording.", "Transcription failed: The model stopped. It is gone.", retry}},
        {Meeting::State::processing,
         std::nullopt,
         "  (processing)",
         {"Still processing; speaker labels arrive when it finishes."}},
        // Only an unfinished meeting's transcript can be missing.
        {Meeting::State::ready, "An old reason.", "", {}},
        {Meeting::State::failed, "An old reason.", "", {}},
    };
    for (const Shown& test : cases) {
        // A recording meeting gets no duration and so no end; the others last 60 s, which the list
        // shows as 1:00.
        Meeting meeting = tamsel::testing::StoreBuilder::record(
            "Call", onMarch14(9 * 3600),
            test.state == Meeting::State::recording ? std::nullopt : std::optional(60.0), test.state);
        meeting.transcriptionError = test.error;
        builder_.store().insert(meeting);
        const std::string id = meeting.id.uuidString();
        const std::string duration = meeting.endedAt ? "  1:00" : "";
        EXPECT_EQ(library().listMeetings(1, std::nullopt, std::nullopt),
                  "2025-03-14 09:00  Call" + test.marks + duration + "  " + id + "\n")
            << test.error.value_or("no error");
        const std::string markdown =
            library().getMeeting(meeting.id, 0, std::nullopt, std::nullopt, std::nullopt);
        // Skips the title line and the date line: the inner find gives the end of the first, the
        // outer one the end of the second. The cut below starts at the blank line's '\n', so the
        // last header keeps its own line end, and a meeting without headers leaves an empty
        // string.
        std::string headers = markdown.substr(markdown.find('\n', markdown.find('\n') + 1) + 1);
        headers = headers.substr(0, headers.find("\n## Transcript\n"));
        std::string lines;
        for (const std::string& line : test.headers) {
            lines += line + "\n";
        }
        EXPECT_EQ(headers, lines) << test.error.value_or("no error");
        // The cases share one start time and the list is asked for a single meeting, so the one
        // just checked has to go before the next is inserted.
        builder_.store().deleteMeeting(meeting.id);
    }
}

TEST_F(LibraryTests, EnhancedNotesShowOnlyWhenCurrent) {
    Meeting meeting = builder_.meeting("Notes", onMarch14(3600));
    // The revision ties the generated notes to the text they were made from, so the same number is
    // passed to both enhancement calls below.
    std::int64_t revision = builder_.store().saveUserNotes("my own notes", meeting.id);
    // ASSERT stops the test here, since completing an enhancement that was never pending would
    // make the checks below mean nothing.
    ASSERT_TRUE(builder_.store().markEnhancementPending(meeting.id, revision));
    builder_.store().completeEnhancement("generated notes", std::nullopt, meeting.id, revision);
    EXPECT_NE(library()
                  .getMeeting(meeting.id, 0, std::nullopt, std::nullopt, std::nullopt)
                  .find("\n## Notes\ngenerated notes\n"),
              std::string::npos);

    // Saving again makes the generated notes out of date, so the user's new text is shown although
    // the generated notes were completed earlier.
    builder_.store().saveUserNotes("edited notes", meeting.id);
    EXPECT_NE(library()
                  .getMeeting(meeting.id, 0, std::nullopt, std::nullopt, std::nullopt)
                  .find("\n## Notes\nedited notes\n"),
              std::string::npos);
}

TEST_F(LibraryTests, PagesEndAtLineEndsAndSayHowToContinue) {
    Meeting meeting = builder_.meeting("Paged", onMarch14(3600));
    builder_.say(meeting, Channel::you, {"first line", "second line", "third line"}, 0, 100'000);
    const std::string whole = library().getMeeting(meeting.id, 0, std::nullopt, std::nullopt, std::nullopt);
    // Offsets and lengths count graphemes and not bytes, so the end of the markdown must be
    // measured the same way; size() would differ as soon as the text held a character of several
    // bytes.
    const auto count = static_cast<std::int64_t>(platform::graphemeCount(whole));
    const std::string id = meeting.id.uuidString();

    // Followed to the end, the pages give back the whole markdown.
    std::string joined;
    std::int64_t offset = 0;
    // The bound on the number of pages ends the loop even if an offset stops advancing; the
    // comparison with the whole markdown then fails instead of the test hanging.
    for (int pages = 0; pages < 100; ++pages) {
        std::string page = library().getMeeting(meeting.id, offset, 40, std::nullopt, std::nullopt);
        std::size_t marker = page.find("[Continues: call get_meeting with id " + id + " and offset ");
        // Only a page that stops before the end carries the marker, so its absence means this is
        // the last page.
        if (marker == std::string::npos) {
            joined += page;
            break;
        }
        // The marker is not part of the markdown and is cut off before joining; leaving it in
        // would break the comparison with the whole text.
        joined += page.substr(0, marker);
        // A window of 40 characters reaches at least one line end on each of these pages, so the
        // page is cut back to it and the marker starts a line of its own.
        EXPECT_EQ(page[marker - 1], '\n');
        // The offset is the last word of the page. stoll stops at the "]" after the digits, so
        // "5]\n" reads as 5.
        offset = std::stoll(page.substr(page.rfind(' ') + 1));
    }
    EXPECT_EQ(joined, whole);

    // The window reaches past the end, so the rest comes back with no marker. Byte 3 and character
    // 3 are the same place because the text starts with the ASCII "# P".
    EXPECT_EQ(library().getMeeting(meeting.id, 3, count, std::nullopt, std::nullopt), whole.substr(3));
    // An offset equal to the length is a valid, empty page; the first one refused is count + 1,
    // checked below.
    EXPECT_EQ(library().getMeeting(meeting.id, count, 40, std::nullopt, std::nullopt), "");
    // "# Paged\n" is 8 characters: a window of 5 has no line end and is cut inside the line.
    EXPECT_EQ(library().getMeeting(meeting.id, 0, 5, std::nullopt, std::nullopt),
              "# Pag[Continues: call get_meeting with id " + id + " and offset 5]\n");
    // The marker repeats the range, because the offset counts within the markdown of that range: a
    // next call without it would page through a different text.
    EXPECT_EQ(library().getMeeting(meeting.id, 0, 5, "0:10", "2:00"),
              "# Pag[Continues: call get_meeting with id " + id + ", from 0:10, to 2:00 and offset 5]\n");
    EXPECT_EQ(library().getMeeting(meeting.id, 0, 5, "0:10", std::nullopt),
              "# Pag[Continues: call get_meeting with id " + id + ", from 0:10 and offset 5]\n");

    EXPECT_EQ(refusal([&] { library().getMeeting(meeting.id, -1, 40, std::nullopt, std::nullopt); }).second,
              "Offset must be zero or more.");
    EXPECT_EQ(
        refusal([&] { library().getMeeting(meeting.id, count + 1, 40, std::nullopt, std::nullopt); }).second,
        "Offset " + std::to_string(count + 1) + " is past the end (" + std::to_string(count) +
            " characters).");
}

// The MCP server keeps its library: the pages of one meeting come from one reading of
// it, and a commit of the app's shows on the next page asked for.
TEST_F(LibraryTests, AKeptLibraryPagesFromOneReadingUntilTheAppCommits) {
    Meeting meeting = builder_.meeting("Paged", onMarch14(3600));
    builder_.say(meeting, Channel::you, {"first line", "second line", "third line"}, 0, 100'000);
    // This one Library is held through the whole test, while each library() below opens the store
    // afresh and serves as the reference.
    const Library kept = library();
    const std::string id = meeting.id.uuidString();
    for (std::int64_t offset : {0, 40, 80}) {
        EXPECT_EQ(kept.getMeeting(meeting.id, offset, 40, std::nullopt, std::nullopt),
                  library().getMeeting(meeting.id, offset, 40, std::nullopt, std::nullopt))
            << offset;
    }

    // Commits through the builder's store after the kept Library has read the meeting, so a
    // reading held in memory is now out of date and has to be replaced.
    builder_.say(meeting, Channel::others, {"a late reply"}, 250'000);
    // A window larger than the markdown gives all of it, so the page can be compared with an
    // unlimited read. 250,000 ms reads as 4:10.
    const std::string whole = kept.getMeeting(meeting.id, 0, 100'000, std::nullopt, std::nullopt);
    EXPECT_NE(whole.find("**Others** (4:10)\na late reply\n"), std::string::npos) << whole;
    EXPECT_EQ(whole, library().getMeeting(meeting.id, 0, std::nullopt, std::nullopt, std::nullopt));
}

// A range of a long meeting is put together from the segments around it, not the meeting's: whatever the
// turns near it (one long carried speaker, overlapping segments, echoes, segments hours long, speech up to
// the edges), the turns over the range are the whole meeting's, as its markdown gives them.
TEST_F(LibraryTests, ARangeGivesTheTurnsOfTheWholeMeetingOverIt) {
    constexpr std::int64_t callMs = 3 * 3600 * 1000;
    Meeting meeting = builder_.meeting("Long call", onMarch14(3600), callMs / 1000.0);
    // A fixed seed gives the same sequence of numbers on each run. The sequence is shared by the
    // segments, the speaker turns and the ranges, so adding or removing a call to next changes all
    // that is drawn after it.
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    const auto next = [&seed](std::int64_t below) {
        // The arithmetic is unsigned because it is meant to wrap at 64 bits, which would be
        // undefined for a signed type.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Drops the low bits, which repeat after short cycles in a generator of this kind. The
        // result lies from 0 up to below - 1, so below must be more than zero.
        return static_cast<std::int64_t>((seed >> 33) % static_cast<std::uint64_t>(below));
    };
    // Builds the text and the end time from the words, so the three agree. The words must not be
    // empty, since the end is read from the last one.
    const auto segment = [&](Channel channel, std::int64_t startMs, std::vector<Word> words) {
        std::string text;
        for (const Word& word : words) {
            text += (text.empty() ? "" : " ") + word.text;
        }
        return Segment{platform::UUID::random(), meeting.id, channel, startMs,
                       words.back().endMs,       text,       words};
    };
    std::vector<Segment> others;
    std::vector<Segment> you;
    // The call: in the first half hour one long stretch the diarizer hears at its start only, then
    // talk of every length, some of it overlapping, with a long pause in the middle.
    for (std::int64_t startMs = 0; startMs < callMs;
         startMs += 2'000 + next(startMs < 1'800'000 ? 6'000 : 40'000)) {
        // Leaves out segments that would start within these fifteen minutes; the range from
        // 5,100,000 to 5,800,999 below lies inside the gap.
        if (startMs > 5'000'000 && startMs < 5'900'000) {
            continue;
        }
        std::vector<Word> words;
        const std::int64_t count = 1 + next(8);
        // Words last 250 ms and start at least 300 ms apart, so they don't overlap within a
        // segment. Eight of them can take up to 7 × 1,199 + 250 = 8,643 ms, while the next segment
        // may start after only 2,000 ms, which is how segments come to overlap.
        for (std::int64_t index = 0, at = startMs; index < count; ++index, at += 300 + next(900)) {
            words.push_back(Word{"w" + std::to_string(next(40)), at, at + 250});
        }
        others.push_back(segment(Channel::others, startMs, std::move(words)));
        // The microphone: its own words now and then, an echo of the call's now and then.
        if (next(3) == 0) {
            // Refers to the segment just added and is used before others grows again, which could
            // move its elements.
            const Word& heard = others.back().words.front();
            you.push_back(segment(Channel::you, heard.startMs + next(400),
                                  {Word{heard.text, heard.startMs + next(400), heard.endMs + 400}}));
        } else if (next(3) == 0) {
            // The microphone's own words start one to four seconds after the call's segment, so
            // they may fall during it or after it.
            const std::int64_t at = startMs + 1'000 + next(3'000);
            you.push_back(
                segment(Channel::you, at, {Word{"me", at, at + 200}, Word{"too", at + 300, at + 500}}));
        }
    }
    // One segment of the microphone's lasts two hours.
    you.push_back(segment(Channel::you, 2'000'000,
                          {Word{"long", 2'000'000, 2'000'500}, Word{"hum", 9'199'000, 9'200'000}}));
    // The random delays and the two-hour segment added last leave this list out of order; the
    // other channel was generated in order of start.
    std::ranges::sort(you, {}, &Segment::startMs);
    builder_.store().commitSegments(others, Channel::others, callMs);
    builder_.store().commitSegments(you, Channel::you, callMs);
    // The first turn ends after one minute and the next starts at half an hour, so the speech
    // between them has no turn of its own. A range inside that stretch must find its speaker far
    // before its own start.
    std::vector<SpeakerTurn> speakerTurns{{0, 0, 60'000}};
    // Turns start 20 to 140 s apart and last 5 to 65 s, so there are both gaps and overlaps
    // between them.
    for (std::int64_t startMs = 1'800'000; startMs < callMs; startMs += 20'000 + next(120'000)) {
        speakerTurns.push_back(SpeakerTurn{next(3), startMs, startMs + 5'000 + next(60'000)});
    }
    // Turns a diarizer should not give but a store may hold: two that overlap (so that every lookup
    // scans), one written backwards, one of no speaker, and two with one start.
    speakerTurns.push_back(SpeakerTurn{1, 6'000'000, 6'100'000});
    speakerTurns.push_back(SpeakerTurn{2, 6'050'000, 6'060'000});
    speakerTurns.push_back(SpeakerTurn{0, 7'000'500, 6'990'000});
    speakerTurns.push_back(SpeakerTurn{-1, 8'000'000, 8'050'000});
    speakerTurns.push_back(SpeakerTurn{2, 8'400'000, 8'420'000});
    speakerTurns.push_back(SpeakerTurn{1, 8'400'000, 8'410'000});
    builder_.store().replaceSpeakerTurns(speakerTurns, meeting.id);
    // A term the user spells otherwise, so that the range's turns are finished as the meeting's are.
    builder_.store().insertVocabularyEntry("W12", std::nullopt);

    // Read once the segments, turns and vocabulary are stored, so the expected markdown is made
    // from the same data that the reader will find.
    const Store::WholeMeeting whole = *builder_.store().meeting(meeting.id);
    const std::vector<VocabularyEntry> vocabulary = builder_.store().vocabulary();
    // Compares from the transcript heading on, since the headers are not what this test is about.
    // Both texts must have that heading: substr throws when find returns npos.
    const auto transcript = [](const std::string& markdown) {
        return markdown.substr(markdown.find("\n## Transcript\n"));
    };
    // The fixed ranges hit the places built above: the carried speaker, the pause, the first and
    // last words of the two-hour segment, the odd speaker turns and the end of the call. The last
    // start, callMs + 1, becomes 10,800 in whole seconds, which is exactly the meeting's end and
    // so still accepted.
    std::vector<Transcript::Range> ranges{{0, 0},
                                          {600'000, 630'999},
                                          {1'700'000, 1'900'999},
                                          {5'100'000, 5'800'999},
                                          {2'000'000, 2'000'999},
                                          {9'199'500, 9'300'999},
                                          {callMs - 30'000, callMs},
                                          {6'040'000, 6'070'999},
                                          {6'985'000, 7'010'999},
                                          {7'999'000, 8'060'999},
                                          {8'390'000, 8'430'999},
                                          {callMs + 1, std::nullopt}};
    for (int count = 0; count < 40; ++count) {
        const std::int64_t fromMs = next(callMs);
        // Odd counts give ranges of up to a minute, even ones of up to fifteen minutes; some may
        // run past the end of the call.
        ranges.push_back(Transcript::Range{fromMs, fromMs + next(count % 2 ? 60'000 : 900'000)});
    }
    const Library reader = library();
    bool termShown = false;
    for (const Transcript::Range& range : ranges) {
        // The reader takes its bounds as text in whole seconds, so the milliseconds are dropped:
        // 9,199,500 becomes "9199". The expected side parses the same text below, which keeps both
        // on the same rounded range.
        const std::string from = std::to_string(range.fromMs / 1000);
        const std::optional<std::string> to =
            range.toMs ? std::optional(std::to_string(*range.toMs / 1000)) : std::nullopt;
        const std::optional<Transcript::Range> asked = Library::range(from, to);
        // The reference gets the segments and turns of the whole meeting and cuts the range out
        // itself, so a neighbour that the reader failed to load shows up as a difference.
        const std::string expected = Transcript::markdown(whole.meeting, whole.segments, std::nullopt,
                                                          vocabulary, whole.speakerTurns, {}, asked);
        EXPECT_EQ(transcript(reader.getMeeting(meeting.id, 0, std::nullopt, from, to)), transcript(expected))
            << from << " to " << to.value_or("end");
        // Words are stored in lower case, as "w12", so the capital can only come from the
        // vocabulary. If no range held the term, the test would pass without showing that ranges
        // are finished with it.
        termShown = termShown || expected.find(" W12") != std::string::npos;
    }
    EXPECT_TRUE(termShown);
}

// The vocabulary's near matches ask the dictionary only whether a heard word is an ordinary one; read
// again, a meeting takes those answers from the kept file, and the markdown is the same either way.
TEST_F(LibraryTests, AMeetingReadThroughKeptSpellingAnswersReadsAsWithTheDictionary) {
    const std::unique_ptr<platform::HunspellSpellChecker> english = platform::HunspellSpellChecker::english();
    if (!english->isAvailable()) {
        GTEST_SKIP() << "hunspell-en-us is not installed";
    }
    Meeting meeting = builder_.meeting("Planning", onMarch14(3600), 600);
    // "katomi" is one letter from a term and is no English word, so it is corrected. "folder" is
    // as near to "Folden", but it is an ordinary word, and so the dictionary has a say in the
    // result.
    builder_.say(meeting, Channel::others, {"ask", "katomi", "about", "the", "folder"}, 0);
    builder_.say(meeting, Channel::you, {"and", "kalomi's", "nepuka", "plan"}, 30'000);
    builder_.store().insertVocabularyEntry("Kalomi", std::nullopt);
    builder_.store().insertVocabularyEntry("Nepura", std::nullopt);
    builder_.store().insertVocabularyEntry("Folden", std::nullopt);
    const std::string expected =
        library().getMeeting(meeting.id, 0, std::nullopt, std::nullopt, std::nullopt);
    // Without these corrections the comparisons below would pass even if the spelling answers were
    // never used, so the test stops here if they are missing.
    ASSERT_NE(expected.find("ask Kalomi about"), std::string::npos) << expected;
    ASSERT_NE(expected.find("Nepura plan"), std::string::npos) << expected;

    const fs::path answers = folder_.path() / "cache" / "tamsel" / "spelling-answers";
    // The flag only labels the pass. The difference comes from the order: the first pass finds no
    // file and leaves one behind, the second starts with it.
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "answers kept" : "no answers yet");
        // A new Library for each pass keeps nothing in memory from the one before, so the answers
        // can only come from the file.
        const Library remembering(Store::readOnlyAt(folder_.path()), answers);
        EXPECT_EQ(remembering.getMeeting(meeting.id, 0, std::nullopt, std::nullopt, std::nullopt), expected);
        // Checked while the Library is still alive, so the file must be written by the read
        // itself, along with the folders above it, and not on destruction.
        EXPECT_TRUE(fs::exists(answers));
    }
}

// The dictionary costs a command-line read more than the meeting itself, so a read loads it only for a
// near match the kept answers do not hold: never for a meeting without one, once for a meeting with one.
TEST_F(LibraryTests, ADictionaryIsLoadedOnlyForANearMatchTheKeptAnswersLack) {
    if (!platform::HunspellSpellChecker::english()->isAvailable()) {
        GTEST_SKIP() << "hunspell-en-us is not installed";
    }
    // None of these words is near a term, so reading this meeting should ask the dictionary
    // nothing.
    Meeting plain = builder_.meeting("Standup", onMarch14(3600), 600);
    builder_.say(plain, Channel::you, {"ship", "the", "budget", "on", "friday"}, 0);
    Meeting near = builder_.meeting("Planning", onMarch14(7200), 600);
    builder_.say(near, Channel::others, {"ask", "katomi", "about", "the", "folder"}, 0);
    builder_.store().insertVocabularyEntry("Kalomi", std::nullopt);
    builder_.store().insertVocabularyEntry("Nepura", std::nullopt);
    builder_.store().insertVocabularyEntry("Sitova", std::nullopt);

    const platform::testing::WordListSpellChecker dictionary;
    // Counts calls of the loader and not questions put to the dictionary; it runs on across the
    // reads and is never reset.
    int loads = 0;
    // Each read makes a new Library on the same answers file, as separate runs of the command
    // would. What one read learns reaches the next only through that file.
    const auto read = [&](const Meeting& meeting) {
        const Library reader(Store::readOnlyAt(folder_.path()), folder_.path() / "cache" / "answers",
                             [&]() -> const platform::SpellChecker& {
                                 ++loads;
                                 return dictionary;
                             });
        return reader.getMeeting(meeting.id, 0, std::nullopt, std::nullopt, std::nullopt);
    };
    // loadsAfter is the total so far, so the order of the rows matters: the third read loads the
    // dictionary once, and the fourth stays at 1 because the third left its answer in the file.
    const struct {
        const Meeting& meeting;
        int loadsAfter;
        std::string_view heard;
    } reads[] = {
        {plain, 0, "ship the budget on friday"},
        {plain, 0, "ship the budget on friday"},
        {near, 1, "ask Kalomi about"},
        {near, 1, "ask Kalomi about"},
        {plain, 1, "ship the budget on friday"},
    };
    for (const auto& [meeting, loadsAfter, heard] : reads) {
        const std::string markdown = read(meeting);
        EXPECT_NE(markdown.find(heard), std::string::npos) << markdown;
        EXPECT_EQ(loads, loadsAfter) << meeting.title;
    }
}

// Stored words that hold a term as written, beside a number or a one-letter word: the meeting reads as
// stored, and a search for the term finds those same words.
TEST_F(LibraryTests, AMeetingReadsAsStoredAndSearchFindsWhatItReads) {
    const std::unique_ptr<platform::HunspellSpellChecker> english = platform::HunspellSpellChecker::english();
    if (!english->isAvailable()) {
        GTEST_SKIP() << "hunspell-en-us is not installed";
    }
    // Each line has a number or the one-letter word "a" beside or near its term. The second value
    // is the term to search for, spelled as stored.
    const std::vector<std::pair<std::string, std::string>> lines{
        {"we can meet until 5 Nextcloud", "Nextcloud"},
        {"a Zentrafold for everyone", "Zentrafold"},
        {"the Zentrafold 2 release", "Zentrafold"},
        {"call Nextcloud a partner", "Nextcloud"},
    };
    Meeting meeting = builder_.meeting("Planning", onMarch14(3600), 600);
    std::int64_t at = 0;
    for (const auto& [line, term] : lines) {
        // A channel each in turn, so that each line is a turn of its own.
        builder_.say(meeting, at % 20'000 == 0 ? Channel::others : Channel::you, {line}, at);
        at += 10'000;
    }
    // The terms are added after the lines were stored, so they can affect the text only when it is
    // read.
    builder_.store().insertVocabularyEntry("Nextcloud", std::nullopt);
    builder_.store().insertVocabularyEntry("Zentrafold", std::nullopt);
    const std::string markdown =
        library().getMeeting(meeting.id, 0, std::nullopt, std::nullopt, std::nullopt);
    for (const auto& [line, term] : lines) {
        // The whole line must appear unbroken: a "5" or an "a" swallowed into the term next to it
        // would make this find fail.
        EXPECT_NE(markdown.find(line), std::string::npos) << line << " in " << markdown;
        const std::string found = library().searchMeetings({.query = term});
        EXPECT_NE(found.find(line), std::string::npos) << line << " in " << found;
    }
}

} // namespace
} // namespace tamsel::cli

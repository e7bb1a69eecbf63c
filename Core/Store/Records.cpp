#include "Core/Store/Records.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Core/Model/DecodingError.h"
#include "Core/Model/JSONFields.h"
#include "Core/Store/SteppedRow.h"
#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/ByteLanes.h"
#include "Platform/Foundation/FileURL.h"
#include "Platform/Foundation/LittleEndian.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Trimming.h"

namespace tamsel {

namespace {

// Reads a segment's word list straight into records in the one form the store writes it,
// [{"text":"…","startMs":N,"endMs":N},…] with no spacing, escapes or other keys: a long meeting has
// hundreds of thousands of words. Absent for anything else, and for every error, which the general
// decoder takes, so that what is accepted and how a bad list fails stay the same.
class CompactWordList {
public:
    explicit CompactWordList(std::string_view text) : text_(text) {}

    std::optional<std::vector<Word>> read() {
        std::vector<Word> words;
        // One object per word: counting the braces sizes the list once and exactly (a brace in a word's
        // text only makes it a little larger), since room beyond the words would still take pages of its
        // own. memchr skips the bytes between them many at a time.
        std::size_t braces = 0;
        for (const char *at = text_.data(), *end = at + text_.size();
             (at = static_cast<const char*>(std::memchr(at, '{', static_cast<std::size_t>(end - at))));
             ++at) {
            ++braces;
        }
        words.reserve(braces);
        if (!take('[')) {
            return std::nullopt;
        }
        if (!take(']')) {
            do {
                Word& word = words.emplace_back();
                if (!literal(R"({"text":)") || !string(word.text) || !literal(R"(,"startMs":)") ||
                    !integer(word.startMs) || !literal(R"(,"endMs":)") || !integer(word.endMs) ||
                    !take('}')) {
                    return std::nullopt;
                }
            } while (take(','));
            if (!take(']')) {
                return std::nullopt;
            }
        }
        if (at_ != text_.size()) {
            return std::nullopt;
        }
        return words;
    }

private:
    bool take(char expected) {
        if (at_ < text_.size() && text_[at_] == expected) {
            ++at_;
            return true;
        }
        return false;
    }

    // Compared in place: with the literal's length known where this is inlined, the comparison is a few
    // loads rather than a call.
    bool literal(std::string_view expected) {
        if (text_.size() - at_ < expected.size() ||
            std::memcmp(text_.data() + at_, expected.data(), expected.size()) != 0) {
            return false;
        }
        at_ += expected.size();
        return true;
    }

    // A string without escapes: its first quote ends it. Control characters and ill-formed UTF-8,
    // which JSON refuses, are the general decoder's to refuse. One pass finds the end and checks the
    // bytes on the way, since most words are a few ASCII letters. `into` is a new word's empty text.
    bool string(std::string& into) {
        if (!take('"')) {
            return false;
        }
        const std::size_t start = at_;
        bool ascii = true;
        // Eight bytes at a time up to the first that is a quote, a backslash, a control character or
        // beyond ASCII; a quote there ends a word of ASCII in one step, and anything else is the byte
        // loop's to judge.
        while (text_.size() - at_ >= 8) {
            const std::uint64_t stops = stopBytes(text_.data() + at_);
            if (stops == 0) {
                at_ += 8;
                continue;
            }
            at_ += static_cast<std::size_t>(std::countr_zero(stops) / 8);
            if (text_[at_] == '"') {
                into.append(text_.data() + start, at_ - start);
                ++at_;
                return true;
            }
            break;
        }
        for (; at_ < text_.size(); ++at_) {
            const auto byte = static_cast<unsigned char>(text_[at_]);
            if (byte == '"') {
                const std::string_view body = text_.substr(start, at_ - start);
                if (!ascii && !platform::isValidUtf8(body)) {
                    return false;
                }
                into.append(body);
                ++at_;
                return true;
            }
            if (byte == '\\' || byte < 0x20) {
                return false;
            }
            ascii = ascii && byte < 0x80;
        }
        return false;
    }

    // A JSON integer (no leading zero, fraction or exponent) that fits in 64 bits: every word has two.
    // A time as the store writes one, up to eight digits followed by something else, is read from one
    // eight-byte load; anything else takes the general walk.
    bool integer(std::int64_t& into) {
        const std::size_t left = text_.size() - at_;
        if (left > 8) {
            const char* const start = text_.data() + at_;
            const LeadingDigits run = leadingDigits(start);
            const char next = start[run.count];
            if (run.count > 0 && (run.count == 1 || *start != '0') &&
                static_cast<unsigned char>(next - '0') > 9 && next != '.' && next != 'e' && next != 'E') {
                into = static_cast<std::int64_t>(run.value);
                at_ += static_cast<std::size_t>(run.count);
                return true;
            }
        }
        return anyInteger(into);
    }

    // The general walk over an integer's digits, eight at a time while eight bytes remain. Kept out of
    // line, so that the common case above needs no registers saved for it.
    [[gnu::noinline]] bool anyInteger(std::int64_t& into) {
        const char* const end = text_.data() + text_.size();
        const char* const start = text_.data() + at_;
        const bool negative = start < end && *start == '-';
        const char* const digits = negative ? start + 1 : start;
        // Summed as the digits are found, eight at a time while eight bytes remain; the sum of more than
        // eighteen, which may pass 64 bits, is made again with a check at each digit.
        std::uint64_t magnitude = 0;
        const char* stop = digits;
        bool digitsEnded = false;
        while (!digitsEnded && end - stop >= 8 && static_cast<unsigned char>(*stop - '0') <= 9) {
            const LeadingDigits run = leadingDigits(stop);
            magnitude = magnitude * powersOfTen[run.count] + run.value;
            stop += run.count;
            digitsEnded = run.count < 8;
        }
        for (; !digitsEnded && stop < end; ++stop) {
            const auto value = static_cast<unsigned char>(*stop - '0');
            if (value > 9) {
                break;
            }
            magnitude = magnitude * 10 + value;
        }
        if (stop == digits || (*digits == '0' && stop - digits > 1) ||
            (stop < end && (*stop == '.' || *stop == 'e' || *stop == 'E'))) {
            return false;
        }
        constexpr std::ptrdiff_t safeDigits = 18;
        if (stop - digits > safeDigits) {
            // Up to 2^63 for a negative value and 2^63 - 1 for any other.
            const std::uint64_t limit =
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
            magnitude = 0;
            for (const char* digit = digits; digit < stop; ++digit) {
                const auto value = static_cast<std::uint64_t>(*digit - '0');
                if (magnitude > (limit - value) / 10) {
                    return false;
                }
                magnitude = magnitude * 10 + value;
            }
        }
        into = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        at_ = static_cast<std::size_t>(stop - text_.data());
        return true;
    }

    // The high bit of each of the eight bytes at `bytes` that is a quote, a backslash, a control
    // character or beyond ASCII: each byte is tested in one word, with no carry between bytes.
    static std::uint64_t stopBytes(const char* bytes) {
        const std::uint64_t chunk = platform::littleEndianUInt64(std::string_view(bytes, 8), 0);
        const std::uint64_t low = platform::lowSevenBits(chunk);
        const std::uint64_t control = ~platform::bytesAtLeast(low, 0x20) & platform::byteHighBits;
        return (chunk & platform::byteHighBits) | control | platform::bytesEqualTo(low, '"') |
               platform::bytesEqualTo(low, '\\');
    }

    struct LeadingDigits {
        int count = 0;
        std::uint64_t value = 0;
    };

    static constexpr std::uint64_t powersOfTen[9]{1,       10,        100,        1'000,      10'000,
                                                  100'000, 1'000'000, 10'000'000, 100'000'000};

    // The decimal digits that begin the eight bytes at `bytes`, and their value, without a branch per
    // digit: each byte is tested for '0'..'9' in one word, then the digits are combined pairwise.
    static LeadingDigits leadingDigits(const char* bytes) {
        const std::uint64_t chunk = platform::littleEndianUInt64(std::string_view(bytes, 8), 0);
        const std::uint64_t low = platform::lowSevenBits(chunk);
        const std::uint64_t digits = platform::bytesAtLeast(low, '0') & ~platform::bytesAtLeast(low, '9' + 1);
        const std::uint64_t notDigits = ~(digits & ~chunk) & platform::byteHighBits;
        const int count = notDigits == 0 ? 8 : std::countr_zero(notDigits) / 8;
        if (count == 0) {
            return {};
        }
        // The first byte is the most significant digit; shifted up, the bytes left behind are leading zeros.
        std::uint64_t value = (chunk - 0x3030303030303030) << (8 * (8 - count));
        value = (value * 10 + (value >> 8)) & 0x00FF00FF00FF00FF;
        value = (value * 100 + (value >> 16)) & 0x0000FFFF0000FFFF;
        value = (value * 10000 + (value >> 32)) & 0xFFFFFFFF;
        return {count, value};
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

Meeting::Channel meetingChannel(const Row& row, Segment::Channel channel) {
    const std::string prefix = std::string(channel.rawValue()) + "_";
    return Meeting::Channel{Records::url(row.text(prefix + "audio_url")),
                            row.integer(prefix + "transcribed_through_ms"),
                            row.optionalInteger(prefix + "processed_through_frame"),
                            row.optionalInteger(prefix + "saved_through_frame")};
}

MeetingNotes::Enhancement enhancement(const Row& row, std::string_view state) {
    if (state == "pending") {
        return MeetingNotes::Enhancement::Pending{row.date("enhancement_requested_at"),
                                                  row.integer("enhancement_notes_revision")};
    }
    if (state == "done") {
        return MeetingNotes::Enhancement::Done{row.text("enhancement_markdown"),
                                               row.date("enhancement_done_at"),
                                               row.integer("enhancement_notes_revision")};
    }
    if (state == "failed") {
        return MeetingNotes::Enhancement::Failed{row.optionalText("enhancement_failed_reason").value_or("")};
    }
    return MeetingNotes::Enhancement::None{};
}

} // namespace

Dictation Records::dictation(const Row& row) {
    std::optional<CleanupOutcome> cleanup;
    if (auto text = row.optionalText("cleanup")) {
        cleanup = CleanupOutcome::fromRawValue(*text);
    }
    return Dictation{row.uuid("id"),
                     row.date("created_at"),
                     row.text("raw_text"),
                     row.optionalText("clean_text"),
                     row.integer("duration_ms"),
                     row.optionalText("target_bundle_id"),
                     row.boolean("interrupted"),
                     cleanup,
                     row.optionalInteger("cleanup_ms"),
                     row.optionalInteger("local_ms"),
                     row.optionalInteger("paste_ms"),
                     row.optionalInteger("server_ms"),
                     row.optionalInteger("upstream_ms")};
}

Meeting Records::meeting(const Row& row) {
    return Meeting{row.uuid("id"),
                   row.date("started_at"),
                   row.optionalDate("ended_at"),
                   row.text("title"),
                   row.text("source"),
                   meetingState(row.text("state")),
                   meetingChannel(row, Segment::Channel::you),
                   meetingChannel(row, Segment::Channel::others),
                   row.optionalText("calendar_event_id"),
                   attendees(row.text("attendees")),
                   row.optionalText("transcription_error"),
                   row.optionalText("capture_error")};
}

Segment Records::segment(const SteppedRow& row) {
    return Segment{row.uuid(0),       row.uuid(1),    channel(row.text(2)),
                   row.integer(3),    row.integer(4), std::string(row.text(5)),
                   words(row.text(6))};
}

MeetingNotes Records::meetingNotes(const Row& row) {
    std::string state = row.text("enhancement_state");
    std::optional<std::string> previousMarkdown;
    // While a newer enhancement is pending or failed, the notes generated before stay readable.
    if (state != "done") {
        previousMarkdown = row.optionalText("enhancement_markdown");
    }
    return MeetingNotes{row.uuid("meeting_id"), row.text("user_notes"), row.integer("revision"),
                        enhancement(row, state), std::move(previousMarkdown)};
}

MeetingChat Records::meetingChat(const Row& row) {
    auto kind = MeetingChat::Kind::fromRawValue(row.text("kind"));
    auto state = MeetingChat::State::fromRawValue(row.text("state"));
    if (!kind || !state) {
        throw DecodingError("unknown chat kind or state");
    }
    std::vector<ChatPassage> passages;
    if (auto text = row.optionalText("passages")) {
        passages = json_fields::decode<std::vector<ChatPassage>>(*text, "chat passages");
    }
    return MeetingChat{row.uuid("id"),
                       row.uuid("meetingID"),
                       row.date("createdAt"),
                       *kind,
                       row.text("question"),
                       row.optionalInteger("sinceMs"),
                       row.integer("throughMs"),
                       *state,
                       row.optionalText("answer"),
                       std::move(passages)};
}

void Records::insertMeeting(const Meeting& meeting, Database& database) {
    database.execute(
        "INSERT INTO meeting (id, started_at, ended_at, title, source, state, "
        "you_audio_url, you_transcribed_through_ms, "
        "others_audio_url, others_transcribed_through_ms, calendar_event_id, attendees, "
        "you_processed_through_frame, others_processed_through_frame, "
        "you_saved_through_frame, others_saved_through_frame, transcription_error, capture_error) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {meeting.id, meeting.startedAt, meeting.endedAt, meeting.title, meeting.source,
         meeting.state.rawValue(), urlText(meeting.you.audioURL), meeting.you.transcribedThroughMs,
         urlText(meeting.others.audioURL), meeting.others.transcribedThroughMs, meeting.calendarEventID,
         attendeesText(meeting.attendees), meeting.you.processedThroughFrame,
         meeting.others.processedThroughFrame, meeting.you.savedThroughFrame,
         meeting.others.savedThroughFrame, meeting.transcriptionError, meeting.captureError});
}

void Records::updateMeeting(const Meeting& meeting, Database& database) {
    database.execute("UPDATE meeting SET state = ?, ended_at = ?, you_audio_url = ?, others_audio_url = ? "
                     "WHERE id = ?",
                     {meeting.state.rawValue(), meeting.endedAt, urlText(meeting.you.audioURL),
                      urlText(meeting.others.audioURL), meeting.id});
}

void Records::renameMeeting(const platform::UUID& meetingID, std::string_view title, Database& database) {
    database.execute("UPDATE meeting SET title = ? WHERE id = ?", {title, meetingID});
}

std::int64_t Records::saveUserNotes(std::string_view notes, const platform::UUID& meetingID,
                                    Database& database) {
    database.execute(
        "INSERT INTO meeting_notes (meeting_id, user_notes, revision, enhancement_state) "
        "VALUES (?, ?, 1, 'none') "
        "ON CONFLICT(meeting_id) DO UPDATE SET user_notes = excluded.user_notes, revision = revision + 1",
        {meetingID, notes});
    auto row = database.fetchOne("SELECT revision FROM meeting_notes WHERE meeting_id = ?", {meetingID});
    if (!row) {
        throw DecodingError("notes row missing after save");
    }
    return row->integer("revision");
}

void Records::attachMeeting(const platform::UUID& meetingID, std::string_view eventID,
                            const std::vector<std::string>& attendees, Database& database) {
    database.execute("UPDATE meeting SET calendar_event_id = ?, attendees = ? WHERE id = ?",
                     {eventID, attendeesText(attendees), meetingID});
    auto eventNotes = database.fetchOne("SELECT notes FROM event_notes WHERE event_id = ?", {eventID});
    if (!eventNotes) {
        return;
    }
    database.execute("DELETE FROM event_notes WHERE event_id = ?", {eventID});
    std::string notes = eventNotes->text("notes");
    if (platform::trimmingWhitespace(notes).empty()) {
        return;
    }
    auto current =
        database.fetchOne("SELECT user_notes FROM meeting_notes WHERE meeting_id = ?", {meetingID});
    if (current) {
        std::string currentNotes = current->text("user_notes");
        if (!currentNotes.empty()) {
            notes += '\n';
            notes += currentNotes;
        }
    }
    saveUserNotes(notes, meetingID, database);
}

std::optional<MeetingAudioFiles> Records::deleteMeeting(const platform::UUID& meetingID, Database& database) {
    auto row =
        database.fetchOne("SELECT you_audio_url, others_audio_url FROM meeting WHERE id = ?", {meetingID});
    if (!row) {
        return std::nullopt;
    }
    MeetingAudioFiles files{url(row->text("you_audio_url")), url(row->text("others_audio_url"))};
    database.execute("DELETE FROM search_index WHERE kind = 'meeting' AND ref_id = ?", {meetingID});
    database.execute("DELETE FROM segment WHERE meeting_id = ?", {meetingID});
    database.execute("DELETE FROM speaker_turn WHERE meeting_id = ?", {meetingID});
    database.execute("DELETE FROM meeting_notes WHERE meeting_id = ?", {meetingID});
    database.execute("DELETE FROM capture_gap WHERE meeting_id = ?", {meetingID});
    // Its chat rows go with it by their ON DELETE CASCADE; notes typed for its calendar
    // event are keyed by the event and stay.
    database.execute("DELETE FROM meeting WHERE id = ?", {meetingID});
    return files;
}

void Records::insertSegment(const Segment& segment, Database& database) {
    database.execute("INSERT INTO segment (id, meeting_id, channel, start_ms, end_ms, text, words) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {segment.id, segment.meetingID, segment.channel.rawValue(), segment.startMs,
                      segment.endMs, segment.text, wordsText(segment.words)});
}

void Records::insertDictation(const Dictation& dictation, Database& database) {
    std::optional<std::string_view> cleanup;
    if (dictation.cleanup) {
        cleanup = dictation.cleanup->rawValue();
    }
    database.execute(
        "INSERT INTO dictation (id, created_at, raw_text, clean_text, duration_ms, target_bundle_id, "
        "interrupted, cleanup, cleanup_ms, local_ms, paste_ms, server_ms, upstream_ms) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {dictation.id, dictation.createdAt, dictation.rawText, dictation.cleanText, dictation.durationMs,
         dictation.targetBundleID, dictation.interrupted, cleanup, dictation.cleanupMs, dictation.localMs,
         dictation.pasteMs, dictation.serverMs, dictation.upstreamMs});
}

std::string Records::newestLowerBound(std::string_view table, std::string_view column) {
    const std::string name(column);
    return "(SELECT min(" + name + ") FROM (SELECT " + name + " FROM " + std::string(table) +
           " ORDER BY rowid DESC LIMIT ?))";
}

std::vector<Dictation> Records::fetchRecentDictations(Database& database, std::int64_t limit,
                                                      const std::optional<platform::Date>& since) {
    static const std::string statement = "SELECT * FROM dictation WHERE (? IS NULL OR created_at >= ?) "
                                         "AND created_at >= " +
                                         newestLowerBound("dictation", "created_at") +
                                         " ORDER BY created_at DESC LIMIT ?";
    std::vector<Dictation> dictations;
    for (const Row& row : database.fetchAll(statement, {since, since, limit, limit})) {
        dictations.push_back(dictation(row));
    }
    return dictations;
}

void Records::deleteDictation(const platform::UUID& dictationID, Database& database) {
    database.execute("DELETE FROM search_index WHERE kind = 'dictation' AND ref_id = ?", {dictationID});
    database.execute("DELETE FROM dictation WHERE id = ?", {dictationID});
}

void Records::insertVocabularyEntry(const VocabularyEntry& entry, Database& database) {
    database.execute("INSERT INTO vocabulary (id, term, spoken) VALUES (?, ?, ?)",
                     {entry.id, entry.term, entry.spoken});
}

std::vector<VocabularyEntry> Records::fetchVocabulary(Database& database) {
    std::vector<VocabularyEntry> entries;
    for (const Row& row : database.fetchAll("SELECT * FROM vocabulary ORDER BY term")) {
        entries.push_back(VocabularyEntry{row.uuid("id"), row.text("term"), row.optionalText("spoken")});
    }
    return entries;
}

std::string Records::attendeesText(const std::vector<std::string>& attendees) {
    return json_fields::compactText(nlohmann::ordered_json(attendees));
}

std::vector<std::string> Records::attendees(std::string_view text) {
    try {
        nlohmann::json value = nlohmann::json::parse(text);
        if (!value.is_array()) {
            return {};
        }
        std::vector<std::string> names;
        for (const nlohmann::json& name : value) {
            if (!name.is_string()) {
                return {};
            }
            names.push_back(name.get<std::string>());
        }
        return names;
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

std::string Records::wordsText(const std::vector<Word>& words) {
    return json_fields::compactText(nlohmann::ordered_json(words));
}

std::vector<Word> Records::words(std::string_view text) {
    if (std::optional<std::vector<Word>> words = CompactWordList(text).read()) {
        return std::move(*words);
    }
    return json_fields::decode<std::vector<Word>>(text, "segment words");
}

std::string Records::passagesText(const std::vector<ChatPassage>& passages) {
    return json_fields::compactText(nlohmann::ordered_json(passages));
}

std::string Records::urlText(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::path absolute = file.is_absolute() ? file : std::filesystem::absolute(file, ignored);
    return platform::fileURLString(absolute.empty() ? file : absolute);
}

std::filesystem::path Records::url(std::string_view text) {
    auto path = platform::pathFromFileURL(text);
    if (!path) {
        throw DecodingError("expected a file URL");
    }
    return *path;
}

Meeting::State Records::meetingState(std::string_view text) {
    return Meeting::State::fromRawValue(text).value_or(Meeting::State::failed);
}

Segment::Channel Records::channel(std::string_view text) {
    return text == "you" ? Segment::Channel::you : Segment::Channel::others;
}

} // namespace tamsel

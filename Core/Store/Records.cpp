#include "Core/Store/Records.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "Core/Model/DecodingError.h"
#include "Core/Model/JSONFields.h"
#include "Platform/Foundation/FileURL.h"
#include "Platform/Text/Trimming.h"

namespace tamsel {

namespace {

// A segment's word list read straight into records, without building a JSON document: a long
// meeting has hundreds of thousands of words. Takes only the plain form the store writes (a list of
// objects whose values are text and integers); anything else, and every error, is left to the
// general decoder, so that what is accepted and how a bad list fails stay the same.
class WordListReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit WordListReader(std::vector<Word>& words) : words_(words) {}

    bool null() override { return otherMember(); }
    bool boolean(bool) override { return otherMember(); }
    bool number_integer(number_integer_t value) override { return integer(value); }
    bool number_unsigned(number_unsigned_t value) override {
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return field_ == Field::other && otherMember();
        }
        return integer(static_cast<std::int64_t>(value));
    }
    bool number_float(number_float_t, const string_t&) override { return otherMember(); }
    bool string(string_t& value) override {
        if (depth_ != 2) {
            return false;
        }
        if (field_ == Field::text) {
            word_.text = std::move(value);
            seen_ |= textSeen;
            return true;
        }
        return field_ == Field::other;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        if (depth_ != 1) {
            return false;
        }
        depth_ = 2;
        word_ = Word{};
        seen_ = 0;
        return true;
    }
    bool key(string_t& name) override {
        field_ = name == "text"      ? Field::text
                 : name == "startMs" ? Field::start
                 : name == "endMs"   ? Field::end
                                     : Field::other;
        return true;
    }
    bool end_object() override {
        if (seen_ != allSeen) {
            return false;
        }
        depth_ = 1;
        words_.push_back(std::move(word_));
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ != 0 || started_) {
            return false;
        }
        started_ = true;
        depth_ = 1;
        return true;
    }
    bool end_array() override {
        depth_ = 0;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum class Field { text, start, end, other };
    static constexpr int textSeen = 1;
    static constexpr int startSeen = 2;
    static constexpr int endSeen = 4;
    static constexpr int allSeen = textSeen | startSeen | endSeen;

    bool integer(std::int64_t value) {
        if (depth_ != 2) {
            return false;
        }
        if (field_ == Field::start) {
            word_.startMs = value;
            seen_ |= startSeen;
        } else if (field_ == Field::end) {
            word_.endMs = value;
            seen_ |= endSeen;
        }
        return field_ != Field::text;
    }
    // A value of a key the record does not have is ignored; anywhere else it ends the fast path.
    bool otherMember() const { return depth_ == 2 && field_ == Field::other; }

    std::vector<Word>& words_;
    Word word_;
    Field field_ = Field::other;
    int depth_ = 0;
    int seen_ = 0;
    bool started_ = false;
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

Segment Records::segment(const Row& row) {
    return Segment{row.uuid("id"),          row.uuid("meeting_id"), channel(row.text("channel")),
                   row.integer("start_ms"), row.integer("end_ms"),  row.text("text"),
                   words(row.text("words"))};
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

std::vector<Dictation> Records::fetchRecentDictations(Database& database, std::int64_t limit,
                                                      const std::optional<platform::Date>& since) {
    std::vector<Dictation> dictations;
    for (const Row& row : database.fetchAll("SELECT * FROM dictation WHERE (? IS NULL OR created_at >= ?) "
                                            "ORDER BY created_at DESC LIMIT ?",
                                            {since, since, limit})) {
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
    std::vector<Word> words;
    WordListReader reader(words);
    if (nlohmann::json::sax_parse(text, &reader)) {
        return words;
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

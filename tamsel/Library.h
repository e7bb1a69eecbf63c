#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Cloud/AskSearch.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Foundation/UUID.h"
#include "tamsel/LibraryError.h"
#include "tamsel/MeetingPages.h"

namespace platform {
class RememberedSpellChecker;
class SpellChecker;
} // namespace platform

namespace tamsel::cli {

// The command-line tool's read-only view of the user's data. Each request answers
// with finished text ending in a newline: lines for a terminal, markdown for a
// meeting. Apart from LibraryError, the store's errors pass through unchanged.
// Days are "yyyy-MM-dd" local days; a day that does not read counts as not given.
// Copies share the store and the pages of the last meeting read in pages.
class Library {
public:
    // How many results a command or tool lists when it is not told, and the fewest and most it
    // lists: a limit above the most is taken as the most, while one below the fewest asks for
    // nothing sensible, and the command and the tool refuse it.
    static constexpr std::int64_t defaultLimit = 20;
    static constexpr std::int64_t minimumLimit = 1;
    static constexpr std::int64_t maximumLimit = 200;
    // Why a search whose every word is a stopword is refused.
    static constexpr std::string_view noStopwordsMessage =
        "Search needs at least one word that isn't a stopword.";

    // The checker with a dictionary that the vocabulary's near matches ask; reached only when one does.
    using DictionarySource = std::function<const platform::SpellChecker&()>;

    // With `spellingAnswers`, the vocabulary's near matches ask `dictionary` (the system's checker when
    // not given) through the answers kept in that file, so that a meeting read again needs no
    // dictionary. The dictionary is loaded only for a question the file does not answer: a meeting
    // with no near match of the vocabulary never loads it.
    explicit Library(Store store, const std::filesystem::path& spellingAnswers = {},
                     DictionarySource dictionary = {});

    // The user's file of kept spell-checker answers, in tamsel's own cache folder.
    static std::filesystem::path spellingAnswersFile();

    std::string searchMeetings(const AskSearch& search) const;
    // `limit` is clamped to 1...200.
    std::string listMeetings(std::int64_t limit, const std::optional<std::string>& after,
                             const std::optional<std::string>& before) const;
    std::string listDictations(std::int64_t limit, const std::optional<std::string>& query,
                               const std::optional<std::string>& since) const;
    // The meeting with `id` (the newest without one) as markdown, limited to the span
    // from `from` to `to` when given. With a page limit, the page of at most that many
    // characters from `offset` on, ending at a line end where it can, followed by a
    // line that says how to continue.
    std::string getMeeting(const std::optional<platform::UUID>& id, std::int64_t offset,
                           std::optional<std::int64_t> pageLimit, const std::optional<std::string>& from,
                           const std::optional<std::string>& to) const;

    // The span named by two clock texts (seconds, m:ss or h:mm:ss), the end second
    // included whole; absent when neither is given.
    static std::optional<Transcript::Range> range(const std::optional<std::string>& from,
                                                  const std::optional<std::string>& to);

    // Local "yyyy-MM-dd HH:mm", for every timestamp in the lists.
    static std::string stamp(const platform::Date& date);

private:
    // The last meeting cut into pages, valid while the store's data version stays.
    struct PageCache {
        struct Entry {
            platform::UUID meetingID;
            std::optional<Transcript::Range> span;
            std::int64_t dataVersion = 0;
            MeetingPages pages;
        };
        std::mutex mutex;
        std::optional<Entry> entry;
    };

    static std::int64_t clock(std::string_view text, std::string_view name);
    // The given id, or the newest meeting's.
    platform::UUID meetingID(const std::optional<platform::UUID>& id) const;
    std::string markdown(const platform::UUID& meetingID, const std::optional<Transcript::Range>& span) const;
    // A meeting with the segments around a span, and the raw turns they put together, those over the
    // span as the whole meeting's.
    struct MeetingAround {
        Store::WholeMeeting part;
        std::vector<TranscriptTurn> rawTurns;
    };
    std::optional<MeetingAround> meetingAround(const platform::UUID& meetingID,
                                               const Transcript::Range& span) const;

    Store store_;
    std::shared_ptr<PageCache> pageCache_ = std::make_shared<PageCache>();
    std::shared_ptr<const platform::RememberedSpellChecker> spellings_;
};

} // namespace tamsel::cli

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Model/MeetingNotes.h"
#include "Core/Store/DatabaseQueue.h"
#include "Core/Store/EnhancementWriteOutcome.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// The notes enhancement's writes. A result is stored only while the enhancement is
// still pending for the notes revision it was made from; the revision test inside each
// statement decides, whatever order the notepad's saves and these writes arrive in.
// Each operation is one write on the queue; the contracts are those of the matching
// Store operations.
class NotesEnhancement final {
public:
    explicit NotesEnhancement(DatabaseQueue& dbQueue) : dbQueue_(dbQueue) {}

    bool markPending(const platform::UUID& meetingID, std::int64_t notesRevision) const;
    EnhancementWriteOutcome complete(std::string_view markdown, const std::optional<std::string>& title,
                                     const platform::UUID& meetingID, std::int64_t notesRevision) const;
    void fail(const MeetingNotes::EnhancementFailure& failure, const platform::UUID& meetingID,
              std::int64_t notesRevision) const;
    void fail(std::string_view reason, const platform::UUID& meetingID, std::int64_t notesRevision) const;
    void failInterrupted() const;

private:
    DatabaseQueue& dbQueue_;
};

} // namespace tamsel

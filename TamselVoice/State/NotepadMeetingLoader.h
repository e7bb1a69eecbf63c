#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Core/Model/MeetingNotes.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/NotepadContent.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel {
class GrowingTurns;
}

namespace tamsel::app {

class NotesSaver;

// Loads the data of the meeting the floating notepad shows: off the main queue, the latest load winning,
// with the meeting's unsaved notes laid over the stored ones. After the first load of a meeting only what
// changed since is read and taken in, and only the turns from the first change on are built again, so a
// live meeting's reload costs the same at its twelfth hour as at its tenth minute. It writes the fields it is
// given, which its owner keeps for the views; it belongs to the main queue, as they do.
class NotepadMeetingLoader {
public:
    // The fields it reads and keeps up to date, all owned by the caller and outliving it.
    struct Fields {
        const Tracked<std::optional<platform::UUID>>& notepadTargetID;
        Tracked<std::int64_t>& notepadLoadGeneration;
        Tracked<std::optional<NotepadMeeting>>& notepadMeeting;
        const Tracked<std::vector<VocabularyEntry>>& vocabulary;
        const AlwaysTracked<std::shared_ptr<Store>>& store;
    };
    // Lays the meeting's unsaved notes over its loaded notes.
    using LayPendingNotes = std::function<void(const platform::UUID& meetingID, MeetingNotes& notes)>;

    // `notes` is owned by the caller and outlives the loader.
    NotepadMeetingLoader(Fields fields, const NotesSaver& notes, LayPendingNotes layPendingNotes,
                         platform::MainQueue& queue, platform::Executor& executor);
    ~NotepadMeetingLoader();
    NotepadMeetingLoader(const NotepadMeetingLoader&) = delete;
    NotepadMeetingLoader& operator=(const NotepadMeetingLoader&) = delete;

    // Loads the notepad's meeting again when `meetingID` is none or its target; later loads win.
    void reload(const std::optional<platform::UUID>& meetingID, Completion completion);

private:
    // The notepad's meeting as last read, segments included, and where the read left off.
    struct Held {
        Store::WholeMeeting whole;
        Store::MeetingMark mark;
    };

    // Takes in changes of the target that the latest load read; false when they came too late for the
    // copy held and must be read again.
    bool take(const platform::UUID& meetingID, Store::MeetingChanges changes);

    Fields fields_;
    const NotesSaver& notes_;
    LayPendingNotes layPendingNotes_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    std::optional<Held> held_;
    std::unique_ptr<GrowingTurns> turns_;
    // Expires with this loader, so awaits that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app

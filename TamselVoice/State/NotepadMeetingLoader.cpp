#include "TamselVoice/State/NotepadMeetingLoader.h"

#include <utility>

#include "Core/Store/Store.h"
#include "Core/Transcription/Transcript.h"
#include "TamselVoice/State/Notes/NotesSaver.h"

namespace tamsel::app {

NotepadMeetingLoader::NotepadMeetingLoader(Fields fields, const NotesSaver& notes,
                                           LayPendingNotes layPendingNotes, platform::MainQueue& queue,
                                           platform::Executor& executor)
    : fields_(fields), notes_(notes), layPendingNotes_(std::move(layPendingNotes)), queue_(queue),
      executor_(executor) {}

void NotepadMeetingLoader::reload(const std::optional<platform::UUID>& meetingID, Completion completion) {
    const std::optional<platform::UUID> target = fields_.notepadTargetID.get();
    std::shared_ptr<Store> opened = fields_.store.get();
    if (!target || (meetingID && meetingID != target) || !opened) {
        postCompletion(queue_, std::move(completion));
        return;
    }
    const std::int64_t generation = fields_.notepadLoadGeneration.get() + 1;
    fields_.notepadLoadGeneration.set(generation);
    awaitStep(
        executor_, queue_, lifetime_, [opened, id = *target] { return opened->meeting(id); },
        [this, id = *target, generation, writes = notes_.writesDone(*target),
         completion = std::move(completion)](Awaited<std::optional<Store::WholeMeeting>>& result) mutable {
            std::optional<Store::WholeMeeting> loaded;
            try {
                loaded = std::move(result.get());
            } catch (...) {
                // The data stays as it was; the next reload tries again.
            }
            if (notes_.writesDone(id) != writes && fields_.notepadLoadGeneration.get() == generation) {
                reload(id, std::move(completion));
                return;
            }
            // A later load, or another meeting in the notepad, makes this result stale.
            if (loaded && fields_.notepadTargetID.get() == id &&
                fields_.notepadLoadGeneration.get() == generation) {
                layPendingNotes_(id, loaded->notes);
                NotepadMeeting shown{
                    std::move(loaded->meeting), std::move(loaded->notes),
                    Transcript::turns(loaded->segments, fields_.vocabulary.get(), loaded->speakerTurns)};
                if (shown != fields_.notepadMeeting.get()) {
                    fields_.notepadMeeting.set(std::move(shown));
                }
            }
            postCompletion(queue_, std::move(completion));
        });
}

} // namespace tamsel::app

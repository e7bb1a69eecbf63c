#pragma once

namespace tamsel {

// Dictation asks at interactive priority, meeting transcription at background priority. Known to callers
// as SpeechPriority.
enum class SpeechPriority { interactive, background };

} // namespace tamsel

/*
 * Builds one speaker turn by moving the label and embedding into it and storing times and score as
 * given, without checking their order or range.
 */
#include "Sonqua/Diarizer/Speakers/TimedSpeakerSegment.h"

#include <utility>

namespace sonqua {

TimedSpeakerSegment::TimedSpeakerSegment(std::string speaker, std::vector<float> speakerEmbedding,
                                         float start, float end, float quality)
    : id(platform::UUID::random()), speakerId(std::move(speaker)), embedding(std::move(speakerEmbedding)),
      startTimeSeconds(start), endTimeSeconds(end), qualityScore(quality) {}

} // namespace sonqua

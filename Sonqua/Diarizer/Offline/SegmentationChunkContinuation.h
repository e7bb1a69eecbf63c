#pragma once

#include <functional>

#include "Sonqua/Diarizer/Offline/SegmentationChunk.h"

namespace sonqua {

// A chunk handler's answer: keep sending chunks, or send no more (segmentation itself goes on).
enum class SegmentationChunkContinuation { proceed, stop };

using SegmentationChunkHandler = std::function<SegmentationChunkContinuation(const SegmentationChunk&)>;

} // namespace sonqua

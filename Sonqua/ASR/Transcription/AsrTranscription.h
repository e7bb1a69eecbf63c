#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "Platform/Media/AudioPCMBuffer.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Shared/Language.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"

// The recognizer's entry points: sample arrays, PCM buffers and audio files go in, an ASRResult comes
// out. Audio longer than the manager's window is recognized window by window and reports its progress
// through the manager's progress session, which ends with 1 or with the error.
namespace sonqua::AsrTranscription {

// 16 kHz mono samples, with the caller's decoder state carried through a one-pass transcription.
// Throws ASRError (notInitialized, invalidAudioData) and the recognizer's errors.
ASRResult transcribe(AsrManager& manager, std::vector<float> samples, TdtDecoderState& decoderState,
                     std::optional<Language> language = std::nullopt, std::stop_token stop = {});
// A buffer in any format, converted to 16 kHz mono first (AudioConverterError).
ASRResult transcribe(AsrManager& manager, const platform::AudioPCMBuffer& buffer,
                     TdtDecoderState& decoderState, std::optional<Language> language = std::nullopt,
                     std::stop_token stop = {});
// A file in any format the decoder reads. With streaming enabled, a file whose length at the
// configuration's rate is estimated above the streaming threshold (or not known) is transcribed from
// disk; any other is converted into memory. Throws the decoder's and the converter's errors too.
ASRResult transcribe(AsrManager& manager, const std::filesystem::path& file, TdtDecoderState& decoderState,
                     std::optional<Language> language = std::nullopt, std::stop_token stop = {});
// A file converted into a temporary sample file and recognized from there, never held in memory; the
// temporary file is gone when this returns or throws. The decoder state is not used: every window
// has its own. Throws AudioSourceError when the file cannot be converted.
ASRResult transcribeDiskBacked(AsrManager& manager, const std::filesystem::path& file,
                               TdtDecoderState& decoderState, std::optional<Language> language = std::nullopt,
                               std::stop_token stop = {});

} // namespace sonqua::AsrTranscription

/*
 * Maps each repository case to one row of a compile-time table that holds its identifier, local
 * folder, place on the hub and revision. The accessors don't search: they take the case's numeric
 * value as the row index, so the table must keep the enumeration's order, which the static
 * assertions check at build time. Parsing an identifier does scan the rows. A row stands either
 * for a whole remote repository or for a folder inside one, and several rows may share the same
 * remote. The table is constant and has static storage, so the views handed out stay valid.
 */
#include "Sonqua/Shared/Catalogue/Repo.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sonqua {

namespace {

// The slash is part of the prefix, so cutting this many characters off an identifier leaves the
// bare name.
constexpr std::string_view owner = "Ravensk/";

struct Entry {
    Repo::Case value;
    // The row's full identifier and the key for parsing. For a folder of a shared repository it
    // has a part after the repository name, so it can't be used as the remote path.
    std::string_view rawValue;
    // Empty: the folder follows the default rule (the name without "-coreml").
    std::string_view folderException;
    // Empty for a repository of its own; else the shared remote repository and the folder in it.
    std::string_view basePath;
    // Stored apart because it can't always be cut from the identifier: the one ending in "/2240ms"
    // has its files in "nemotron_coreml_2240ms".
    std::string_view subPath;
    // Rows that leave this out get "main"; a row that names a revision, as the diarizer's does, is
    // tied to that one.
    std::string_view revision = "main";
};

// Ordered as the enumeration, so an entry is found by its case's index.
constexpr std::array entries{
    Entry{.value = Repo::quessaForms, .rawValue = "Ravensk/quessa-forms-coreml"},
    Entry{.value = Repo::vad, .rawValue = "Ravensk/silero-vad-coreml"},
    Entry{.value = Repo::parakeetV3, .rawValue = "Ravensk/parakeet-tdt-0.6b-v3-coreml"},
    Entry{.value = Repo::parakeetRedux, .rawValue = "Ravensk/parakeet-redux-coreml"},
    Entry{.value = Repo::parakeetUltra, .rawValue = "Ravensk/parakeet-ultra-coreml"},
    Entry{.value = Repo::parakeetV2, .rawValue = "Ravensk/parakeet-tdt-0.6b-v2-coreml"},
    Entry{.value = Repo::parakeetCtc110m,
          .rawValue = "Ravensk/parakeet-ctc-110m-coreml",
          .folderException = "parakeet-ctc-110m-coreml"},
    Entry{.value = Repo::parakeetCtc06b,
          .rawValue = "Ravensk/parakeet-ctc-0.6b-coreml",
          .folderException = "parakeet-ctc-0.6b-coreml"},
    Entry{.value = Repo::senseVoiceSmall, .rawValue = "Ravensk/sensevoice-small-coreml"},
    Entry{.value = Repo::campPlus, .rawValue = "Ravensk/campplus-coreml"},
    Entry{.value = Repo::fsmnVad, .rawValue = "Ravensk/fsmn-vad-coreml"},
    Entry{.value = Repo::paraformerLargeZh, .rawValue = "Ravensk/paraformer-large-zh-coreml"},
    Entry{.value = Repo::parakeetJa,
          .rawValue = "Ravensk/parakeet-0.6b-ja-coreml",
          .folderException = "parakeet-ja"},
    Entry{.value = Repo::parakeetEou160,
          .rawValue = "Ravensk/parakeet-realtime-eou-120m-coreml/160ms",
          .folderException = "parakeet-eou-streaming/160ms",
          .basePath = "Ravensk/parakeet-realtime-eou-120m-coreml",
          .subPath = "160ms"},
    Entry{.value = Repo::parakeetEou320,
          .rawValue = "Ravensk/parakeet-realtime-eou-120m-coreml/320ms",
          .folderException = "parakeet-eou-streaming/320ms",
          .basePath = "Ravensk/parakeet-realtime-eou-120m-coreml",
          .subPath = "320ms"},
    Entry{.value = Repo::parakeetEou1280,
          .rawValue = "Ravensk/parakeet-realtime-eou-120m-coreml/1280ms",
          .folderException = "parakeet-eou-streaming/1280ms",
          .basePath = "Ravensk/parakeet-realtime-eou-120m-coreml",
          .subPath = "1280ms"},
    Entry{.value = Repo::nemotronStreaming2240,
          .rawValue = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml/2240ms",
          .folderException = "nemotron-streaming/2240ms",
          .basePath = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml",
          .subPath = "nemotron_coreml_2240ms"},
    Entry{.value = Repo::nemotronStreaming1120,
          .rawValue = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml/1120ms",
          .folderException = "nemotron-streaming/1120ms",
          .basePath = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml",
          .subPath = "nemotron_coreml_1120ms"},
    Entry{.value = Repo::nemotronStreaming560,
          .rawValue = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml/560ms",
          .folderException = "nemotron-streaming/560ms",
          .basePath = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml",
          .subPath = "nemotron_coreml_560ms"},
    Entry{.value = Repo::parakeetUnified, .rawValue = "Ravensk/parakeet-unified-en-0.6b-coreml"},
    Entry{.value = Repo::nemotronMultilingual,
          .rawValue = "Ravensk/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML",
          .folderException = "nemotron-multilingual"},
    Entry{.value = Repo::diarizer,
          .rawValue = "Ravensk/speaker-diarization-coreml",
          .revision = "df2625ac79a7ac6b65ad868fee6d80f320da4232"},
    Entry{.value = Repo::kokoro, .rawValue = "Ravensk/kokoro-82m-coreml", .folderException = "kokoro"},
    Entry{.value = Repo::kokoroAne,
          .rawValue = "Ravensk/kokoro-82m-coreml/ANE",
          .folderException = "kokoro-82m-coreml/ANE",
          .basePath = "Ravensk/kokoro-82m-coreml",
          .subPath = "ANE"},
    Entry{.value = Repo::kokoroAneZh,
          .rawValue = "Ravensk/kokoro-82m-coreml/ANE-zh",
          .folderException = "kokoro-82m-coreml/ANE-zh",
          .basePath = "Ravensk/kokoro-82m-coreml",
          .subPath = "ANE-zh"},
    Entry{.value = Repo::kokoroAneJa,
          .rawValue = "Ravensk/kokoro-82m-coreml/ANE-ja",
          .folderException = "kokoro-82m-coreml/ANE-ja",
          .basePath = "Ravensk/kokoro-82m-coreml",
          .subPath = "ANE-ja"},
    Entry{.value = Repo::sortformer,
          .rawValue = "Ravensk/diar-streaming-sortformer-coreml",
          .folderException = "sortformer"},
    Entry{.value = Repo::nemotron3Diarization, .rawValue = "Ravensk/nemotron-3-diarization-coreml"},
    Entry{.value = Repo::lseendAmi,
          .rawValue = "Ravensk/ls-eend-coreml/optimized/ami",
          .folderException = "ls-eend/ami",
          .basePath = "Ravensk/ls-eend-coreml",
          .subPath = "optimized/ami"},
    Entry{.value = Repo::lseendCallHome,
          .rawValue = "Ravensk/ls-eend-coreml/optimized/ch",
          .folderException = "ls-eend/ch",
          .basePath = "Ravensk/ls-eend-coreml",
          .subPath = "optimized/ch"},
    Entry{.value = Repo::lseendDihard2,
          .rawValue = "Ravensk/ls-eend-coreml/optimized/dih2",
          .folderException = "ls-eend/dih2",
          .basePath = "Ravensk/ls-eend-coreml",
          .subPath = "optimized/dih2"},
    Entry{.value = Repo::lseendDihard3,
          .rawValue = "Ravensk/ls-eend-coreml/optimized/dih3",
          .folderException = "ls-eend/dih3",
          .basePath = "Ravensk/ls-eend-coreml",
          .subPath = "optimized/dih3"},
    Entry{.value = Repo::pocketTts, .rawValue = "Ravensk/pocket-tts-coreml"},
    Entry{.value = Repo::multilingualG2p, .rawValue = "Ravensk/charsiu-g2p-byt5-coreml"},
    Entry{.value = Repo::parakeetTdtCtc110m,
          .rawValue = "Ravensk/parakeet-tdt-ctc-110m-coreml",
          .folderException = "parakeet-tdt-ctc-110m"},
    Entry{.value = Repo::cohereTranscribeCoreml,
          .rawValue = "Ravensk/cohere-transcribe-03-2026-coreml/q8",
          .folderException = "cohere-transcribe/q8",
          .basePath = "Ravensk/cohere-transcribe-03-2026-coreml",
          .subPath = "q8"},
    Entry{.value = Repo::canary1bV2, .rawValue = "Ravensk/canary-1b-v2-coreml"},
    Entry{.value = Repo::styletts2,
          .rawValue = "Ravensk/StyleTTS-2-coreml/iteration_3/compiled",
          .folderException = "styletts2",
          .basePath = "Ravensk/StyleTTS-2-coreml",
          .subPath = "iteration_3/compiled"},
    Entry{.value = Repo::supertonic3,
          .rawValue = "Ravensk/supertonic-3-coreml",
          .folderException = "supertonic-3"},
    Entry{.value = Repo::neuTts, .rawValue = "Ravensk/neutts-2e-coreml"},
    Entry{.value = Repo::luxtts, .rawValue = "Ravensk/luxtts-coreml"},
    Entry{.value = Repo::murrelMicro,
          .rawValue = "Ravensk/murrel-v2-coreml/micro",
          .folderException = "murrel-v2-coreml/micro",
          .basePath = "Ravensk/murrel-v2-coreml",
          .subPath = "micro"},
    Entry{.value = Repo::murrelNano,
          .rawValue = "Ravensk/murrel-v2-coreml/nano",
          .folderException = "murrel-v2-coreml/nano",
          .basePath = "Ravensk/murrel-v2-coreml",
          .subPath = "nano"},
    Entry{.value = Repo::chatterbox, .rawValue = "Ravensk/chatterbox-multilingual-coreml"},
    Entry{.value = Repo::chatterboxNano, .rawValue = "Ravensk/chatterbox-nano-coreml"},
};

// Evaluated at compile time by the assertion below, so a bad row stops the build instead of
// misdirecting a lookup at run time.
constexpr bool tableFollowsEnumeration() {
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // With the first two rows swapped, index 0 would hold vad, whose value is 1, and entry()
        // would return the wrong repository's data for both cases.
        if (static_cast<std::size_t>(entries[index].value) != index)
            return false;
        // name() cuts the prefix by length alone, so a different owner would leave a wrong name,
        // and an identifier shorter than the prefix would make substr throw.
        if (!entries[index].rawValue.starts_with(owner))
            return false;
        // The two are given together or not at all. With only a base path, remotePath() would lead
        // to the shared repository while subPath() reported no folder in it.
        if (entries[index].basePath.empty() != entries[index].subPath.empty())
            return false;
    }
    return true;
}
// The row check sees only the rows that exist, so it would still pass if the last one were
// deleted, and that case would then index past the end. The count catches this and has to change
// with the table.
static_assert(entries.size() == 45);
static_assert(tableFollowsEnumeration());

template <std::size_t... Index>
constexpr std::array<Repo, sizeof...(Index)> makeAllCases(std::index_sequence<Index...>) {
    // The pack expands to Repo(entries[0].value), Repo(entries[1].value) and so on, so the list
    // has the table's length and order without being kept by hand.
    return {Repo(entries[Index].value)...};
}

constexpr auto repos = makeAllCases(std::make_index_sequence<entries.size()>{});

const Entry& entry(Repo repo) {
    // Unchecked indexing: it relies on the value being a named case and on the order asserted
    // above.
    return entries[static_cast<std::size_t>(repo.value())];
}

} // namespace

// Takes the full identifier, owner and folder part included, and compares it exactly:
// "Ravensk/kokoro-82m-coreml/ANE" finds kokoroAne, while "kokoro-82m-coreml/ANE" finds nothing.
std::optional<Repo> Repo::fromRawValue(std::string_view rawValue) {
    const auto found = std::ranges::find(entries, rawValue, &Entry::rawValue);
    if (found == entries.end())
        return std::nullopt;
    return Repo(found->value);
}

std::span<const Repo> Repo::allCases() {
    return repos;
}

std::string_view Repo::rawValue() const {
    return entry(*this).rawValue;
}

// Keeps any folder part: kokoroAne gives "kokoro-82m-coreml/ANE".
std::string_view Repo::name() const {
    return rawValue().substr(owner.size());
}

std::string Repo::folderName() const {
    // An exception is used word for word, so it can keep the suffix the default rule would strip,
    // as "parakeet-ctc-110m-coreml" does, or nest folders with a slash.
    if (!entry(*this).folderException.empty())
        return std::string(entry(*this).folderException);
    constexpr std::string_view suffix = "-coreml";
    std::string folder(name());
    // Removes each occurrence, not just one at the end: "silero-vad-coreml" becomes "silero-vad".
    // The search goes on from the point of removal and is case-sensitive, so a name ending in
    // "-CoreML" would stay whole.
    for (auto at = folder.find(suffix); at != std::string::npos; at = folder.find(suffix, at))
        folder.erase(at, suffix.size());
    return folder;
}

// Rows of one shared repository give the same path here; kokoroAne and kokoroAneZh both give
// "Ravensk/kokoro-82m-coreml", and only subPath() tells their files apart.
std::string_view Repo::remotePath() const {
    const Entry& repo = entry(*this);
    return repo.basePath.empty() ? repo.rawValue : repo.basePath;
}

std::optional<std::string_view> Repo::subPath() const {
    const Entry& repo = entry(*this);
    // The table marks a whole repository with an empty view; callers get nullopt instead, so they
    // needn't know that convention.
    if (repo.subPath.empty())
        return std::nullopt;
    return repo.subPath;
}

std::string_view Repo::revision() const {
    return entry(*this).revision;
}

} // namespace sonqua

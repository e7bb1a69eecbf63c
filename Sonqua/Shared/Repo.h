#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sonqua {

// The closed catalogue of model repositories on the model hub that the package knows.
// Every repository belongs to the owner "Ravensk"; an id with a sub-path names a folder of a
// larger remote repository that several cases share.
class Repo {
public:
    enum class Case {
        quessaForms,
        vad,
        parakeetV3,
        parakeetRedux,
        parakeetUltra,
        parakeetV2,
        parakeetCtc110m,
        parakeetCtc06b,
        senseVoiceSmall,
        campPlus,
        fsmnVad,
        paraformerLargeZh,
        parakeetJa,
        parakeetEou160,
        parakeetEou320,
        parakeetEou1280,
        nemotronStreaming2240,
        nemotronStreaming1120,
        nemotronStreaming560,
        parakeetUnified,
        nemotronMultilingual,
        diarizer,
        kokoro,
        kokoroAne,
        kokoroAneZh,
        kokoroAneJa,
        sortformer,
        nemotron3Diarization,
        lseendAmi,
        lseendCallHome,
        lseendDihard2,
        lseendDihard3,
        pocketTts,
        multilingualG2p,
        parakeetTdtCtc110m,
        cohereTranscribeCoreml,
        canary1bV2,
        styletts2,
        supertonic3,
        neuTts,
        luxtts,
        murrelMicro,
        murrelNano,
        chatterbox,
        chatterboxNano,
    };
    using enum Case;

    constexpr Repo(Case value) : value_(value) {}

    // Whole ids only, case-sensitive: "ravensk/silero-vad-coreml" and "silero-vad-coreml/" are nothing.
    static std::optional<Repo> fromRawValue(std::string_view rawValue);
    // The 45 cases in declaration order.
    static std::span<const Repo> allCases();

    constexpr Case value() const { return value_; }
    // The repository id, "Ravensk/ls-eend-coreml/optimized/ami".
    std::string_view rawValue() const;
    // The id without its owner, sub-path kept: "ls-eend-coreml/optimized/ami".
    std::string_view name() const;
    // The folder below the models root of the local cache; it may be nested ("ls-eend/ami").
    std::string folderName() const;
    // The remote repository to list and fetch: the shared base repository of a sub-path case.
    std::string_view remotePath() const;
    // The folder of this case's files inside the remote repository, when it has one.
    std::optional<std::string_view> subPath() const;
    // The catalogue's default revision; the one fetched is mapped through ModelRegistry::mapRevision.
    std::string_view revision() const;

    friend constexpr bool operator==(Repo, Repo) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::Repo> {
    std::size_t operator()(sonqua::Repo repo) const noexcept {
        return std::hash<sonqua::Repo::Case>{}(repo.value());
    }
};

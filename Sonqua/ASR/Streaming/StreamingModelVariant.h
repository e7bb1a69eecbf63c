#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Streaming/StreamingAsrManager.h"
#include "Sonqua/ASR/Streaming/StreamingChunkSize.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

class NemotronChunkSize;
struct UnifiedConfig;

// The streaming model configurations on offer behind StreamingAsrManager, with what each is called,
// where it comes from and which engine runs it.
class StreamingModelVariant {
public:
    enum class Case {
        parakeetEou160ms,
        parakeetEou320ms,
        parakeetEou1280ms,
        nemotron2240ms,
        nemotron1120ms,
        nemotron560ms,
        parakeetUnified2080ms,
        parakeetUnified1120ms,
        parakeetUnified320ms,
        parakeetUnified640ms,
        parakeetUnifiedOffline15s,
    };

    enum class EngineFamily { parakeetEou, nemotron, parakeetUnified };

    constexpr StreamingModelVariant(Case value) : value_(value) {}

    // In declaration order.
    static std::span<const StreamingModelVariant> allCases();
    static std::optional<StreamingModelVariant> fromRawValue(std::string_view rawValue);
    static std::string_view rawValue(EngineFamily family);
    static std::optional<EngineFamily> engineFamilyFromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view displayName() const;
    Repo repo() const;
    EngineFamily engineFamily() const;
    std::optional<StreamingChunkSize> eouChunkSize() const;
    std::optional<NemotronChunkSize> nemotronChunkSize() const;
    // The four streaming Unified presets; none for the offline one.
    std::optional<UnifiedConfig> unifiedConfig() const;

    // A new manager that has loaded nothing. Without a configuration it gets the runtime's default
    // one (all compute units).
    std::unique_ptr<StreamingAsrManager>
    createManager(std::optional<platform::ModelConfiguration> configuration = std::nullopt) const;

    friend constexpr bool operator==(StreamingModelVariant, StreamingModelVariant) = default;

private:
    Case value_;
};

} // namespace sonqua

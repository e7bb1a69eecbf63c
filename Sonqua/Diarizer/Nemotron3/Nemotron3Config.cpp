/*
 * Looks up model configurations in a compile-time table of presets. The named accessors return
 * references into one static array, built from the table on first use and shared by all callers.
 * The preset function instead builds a new copy for each call, so its result can be changed
 * freely, and it also derives the "-int8" variants by renaming the model file. Both paths build
 * their entries through exactPreset.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Config.h"

#include <array>

namespace sonqua {

namespace {

// The columns follow the constructor's parameter order without the left context, so two swapped
// integers would still compile.
struct Nemotron3PresetRow {
    std::string_view name;
    // Lengths are in encoder frames. For "low", 9 core and 4 right context frames make 13 encoder
    // frames, or 104 mel frames, and a latency of 1.04 s.
    int chunkLen;
    int chunkRightContext;
    int fifoLen;
    int spkcacheLen;
    int spkcacheUpdatePeriod;
    std::string_view modelFileName;
    bool splitGraph;
};

// Every preset has no left context.
constexpr std::array nemotron3Presets{
    Nemotron3PresetRow{"offline", 340, 40, 40, 264, 300, "Nemotron3Diarizer_offline.mlmodelc", false},
    Nemotron3PresetRow{"low", 9, 4, 264, 264, 222, "Nemotron3Diarizer_low.mlmodelc", false},
    Nemotron3PresetRow{"verylow", 6, 2, 264, 264, 222, "Nemotron3Diarizer_verylow.mlmodelc", false},
    Nemotron3PresetRow{"ultra", 3, 1, 264, 264, 222, "Nemotron3Diarizer_ultra.mlmodelc", false},
    Nemotron3PresetRow{"fast", 9, 4, 40, 264, 40, "Nemotron3Diarizer_fast.mlmodelc", false},
    Nemotron3PresetRow{"efficient", 48, 4, 264, 264, 222, "Nemotron3Diarizer_efficient.mlmodelc", false},
    Nemotron3PresetRow{"fast24", 24, 4, 40, 264, 40, "Nemotron3Diarizer_fast24.mlmodelc", false},
    Nemotron3PresetRow{"fast32", 32, 4, 40, 264, 40, "Nemotron3Diarizer_fast32.mlmodelc", false},
    Nemotron3PresetRow{"fast128", 128, 4, 40, 264, 40, "Nemotron3Diarizer_fast128.mlmodelc", false},
    Nemotron3PresetRow{"fast32-split", 32, 4, 40, 264, 40, "Nemotron3Diarizer_s32_split.mlmodelc", true},
    Nemotron3PresetRow{"fast32-split-w8a8", 32, 4, 40, 264, 40, "Nemotron3Diarizer_s32_split_w8a8.mlmodelc",
                       true},
    Nemotron3PresetRow{"c128-split", 128, 4, 40, 264, 40, "Nemotron3Diarizer_c128_split.mlmodelc", true},
    Nemotron3PresetRow{"c128-split-w8a8", 128, 4, 40, 264, 40, "Nemotron3Diarizer_c128_split_w8a8.mlmodelc",
                       true},
    Nemotron3PresetRow{"c192-split", 192, 4, 40, 264, 40, "Nemotron3Diarizer_c192_split.mlmodelc", true},
    Nemotron3PresetRow{"c256-split", 256, 4, 40, 264, 40, "Nemotron3Diarizer_c256_split.mlmodelc", true},
};

// The thresholds and rates are not in the table, so each preset keeps the default member values of
// the header.
std::optional<Nemotron3Config> exactPreset(std::string_view name) {
    for (const auto& row : nemotron3Presets) {
        if (row.name == name) {
            return Nemotron3Config(row.chunkLen, 0, row.chunkRightContext, row.fifoLen, row.spkcacheLen,
                                   row.spkcacheUpdatePeriod, std::string(row.modelFileName), row.splitGraph);
        }
    }
    return std::nullopt;
}

const Nemotron3Config& namedPreset(std::string_view name) {
    // Only called with names of the table.
    static const std::array configs = [] {
        // The optionals are needed because the configuration has no default constructor for the
        // array to start from. Entry i belongs to table row i, which the search below relies on.
        std::array<std::optional<Nemotron3Config>, nemotron3Presets.size()> built;
        for (std::size_t i = 0; i < built.size(); ++i) {
            built[i] = exactPreset(nemotron3Presets[i].name);
        }
        return built;
    }();
    for (std::size_t i = 0; i < configs.size(); ++i) {
        if (nemotron3Presets[i].name == name) {
            return *configs[i];
        }
    }
    return *configs[0];
}

// The search resumes after the inserted text. Here "_int8.mlmodelc" itself contains ".mlmodelc",
// so resuming at the match would find it again without end. For the same reason of termination,
// the searched text must not be empty.
std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

Nemotron3Config::Nemotron3Config(int chunk, int leftContext, int rightContext, int fifo, int spkcache,
                                 int updatePeriod, std::string fileName, bool split)
    : chunkLen(chunk), chunkLeftContext(leftContext), chunkRightContext(rightContext), fifoLen(fifo),
      spkcacheLen(spkcache), spkcacheUpdatePeriod(updatePeriod), modelFileName(std::move(fileName)),
      splitGraph(split) {}

const Nemotron3Config& Nemotron3Config::offline() {
    return namedPreset("offline");
}
const Nemotron3Config& Nemotron3Config::low() {
    return namedPreset("low");
}
// The table's key is all lower case, and lookups compare exactly, so preset("veryLow") finds
// nothing.
const Nemotron3Config& Nemotron3Config::veryLow() {
    return namedPreset("verylow");
}
const Nemotron3Config& Nemotron3Config::ultraLow() {
    return namedPreset("ultra");
}
const Nemotron3Config& Nemotron3Config::fast() {
    return namedPreset("fast");
}
const Nemotron3Config& Nemotron3Config::efficient() {
    return namedPreset("efficient");
}
const Nemotron3Config& Nemotron3Config::fast24() {
    return namedPreset("fast24");
}
const Nemotron3Config& Nemotron3Config::fast32() {
    return namedPreset("fast32");
}
const Nemotron3Config& Nemotron3Config::fast128() {
    return namedPreset("fast128");
}

std::optional<Nemotron3Config> Nemotron3Config::preset(std::string_view name) {
    constexpr std::string_view quantized = "-int8";
    if (name.ends_with(quantized)) {
        // "low-int8" is cut to "low", and its file becomes "Nemotron3Diarizer_low_int8.mlmodelc"
        // with the geometry unchanged. An unknown base falls through to the exact lookup below,
        // which finds nothing either, as no row's name ends in "-int8".
        if (auto base = exactPreset(name.substr(0, name.size() - quantized.size()))) {
            base->modelFileName = replacingAll(std::move(base->modelFileName), ".mlmodelc", "_int8.mlmodelc");
            return base;
        }
    }
    return exactPreset(name);
}

} // namespace sonqua

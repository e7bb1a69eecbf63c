/*
 * Answers questions about a model variant from one constant table. Each accessor calls
 * properties(), which uses the enumerator's number as the row index. A new variant needs a row at
 * its enumerator's position and an entry in the list behind allCases().
 */
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"

#include <array>

namespace sonqua {

namespace {

// One variant's row; value labels it, while look-up goes by position.
struct Properties {
    AsrModelVersion::Case value;
    std::string_view name;
    int blankId;
    int decoderLayers;
    std::int64_t encoderHiddenSize;
    bool hasFusedEncoder;
    bool isV3Family;
};

// Rows must follow the order of AsrModelVersion::Case: tdtCtc110m is enumerator 4 and finds row 4,
// with blank 1024, one decoder layer and hidden size 512. Swapped rows would still compile but
// return another variant's numbers.
constexpr std::array<Properties, 6> versionProperties{{
    {AsrModelVersion::v2, "v2", 1024, 2, 1024, false, false},
    {AsrModelVersion::v3, "v3", 8192, 2, 1024, false, true},
    {AsrModelVersion::redux, "redux", 8192, 2, 1024, false, true},
    {AsrModelVersion::ultra, "ultra", 8192, 2, 1024, false, true},
    {AsrModelVersion::tdtCtc110m, "tdtCtc110m", 1024, 1, 512, true, false},
    {AsrModelVersion::tdtJa, "tdtJa", 3072, 2, 1024, false, false},
}};

constexpr std::array<AsrModelVersion, 6> cases{AsrModelVersion::v2,         AsrModelVersion::v3,
                                               AsrModelVersion::redux,      AsrModelVersion::ultra,
                                               AsrModelVersion::tdtCtc110m, AsrModelVersion::tdtJa};

const Properties& properties(AsrModelVersion version) {
    return versionProperties[static_cast<std::size_t>(version.value())];
}

} // namespace

// The span views a constant of static storage, so it stays valid for the whole run.
std::span<const AsrModelVersion> AsrModelVersion::allCases() {
    return cases;
}

std::string_view AsrModelVersion::name() const {
    return properties(*this).name;
}

int AsrModelVersion::blankId() const {
    return properties(*this).blankId;
}

int AsrModelVersion::decoderLayers() const {
    return properties(*this).decoderLayers;
}

std::int64_t AsrModelVersion::encoderHiddenSize() const {
    return properties(*this).encoderHiddenSize;
}

bool AsrModelVersion::hasFusedEncoder() const {
    return properties(*this).hasFusedEncoder;
}

bool AsrModelVersion::isV3Family() const {
    return properties(*this).isV3Family;
}

} // namespace sonqua

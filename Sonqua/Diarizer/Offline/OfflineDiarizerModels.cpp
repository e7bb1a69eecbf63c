/*
 * Loads the offline diarizer's four models through ModelHub and decodes the PLDA psi vector from a
 * JSON file beside them. load() asks the hub twice, since FBank runs on other compute units than
 * the rest, then has fromLoadedModels() pick the models out of both answers and readPldaPsi()
 * supply the vector. A set is returned complete or not at all: a missing model or an unusable
 * parameters file ends the load with an exception.
 */
#include "Sonqua/Diarizer/Offline/OfflineDiarizerModels.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Encoding/Base64Decoder.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace sonqua {

namespace fs = std::filesystem;
namespace names = ModelNames::OfflineDiarizer;

namespace {

// The parameters file is downloaded: a real one is a few kilobytes.
constexpr std::size_t maxParametersBytes = 16u << 20;

// A function-local static is built on first use, and the language makes that initialisation
// thread-safe.
const AppLogger& offlineModelsLogger() {
    static const AppLogger shared("OfflineDiarizerModels");
    return shared;
}

// Used for the log line in load(); a value outside the four known ones gives ".unknown" instead of
// failing.
std::string_view computeUnitsLabel(platform::ComputeUnits units) {
    switch (units.value()) {
    case platform::ComputeUnits::cpuOnly:
        return ".cpuOnly";
    case platform::ComputeUnits::cpuAndGPU:
        return ".cpuAndGPU";
    case platform::ComputeUnits::all:
        return ".all";
    case platform::ComputeUnits::cpuAndNeuralEngine:
        return ".cpuAndNeuralEngine";
    }
    return ".unknown";
}

std::shared_ptr<platform::Model> takeModel(const ModelHub::ModelTable& models, std::string_view file,
                                           std::string_view detail) {
    const auto found = models.find(std::string(file));
    // An entry holding a null pointer counts as missing too, so callers can rely on a non-null
    // result.
    if (found == models.end() || !found->second) {
        throw OfflineDiarizationError::modelNotLoaded(std::string(detail));
    }
    return found->second;
}

// The order of the candidates decides: a file directly in `root` wins over one in a subfolder.
std::optional<fs::path> parametersFile(const fs::path& root) {
    const fs::path candidates[] = {
        root / names::pldaParameters,
        root / "speaker-diarization" / names::pldaParameters,
        root / "speaker-diarization-coreml" / names::pldaParameters,
        root / "speaker-diarization-offline" / names::pldaParameters,
    };
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        // A failed lookup gives a status that does not count as existing, so the search moves on
        // to the next candidate instead of throwing. Links are not followed here.
        if (fs::exists(fs::symlink_status(candidate, error))) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

fs::path OfflineDiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory();
}

OfflineDiarizerModels
OfflineDiarizerModels::load(const std::optional<fs::path>& directory,
                            const std::optional<platform::ModelConfiguration>& configuration,
                            const DownloadProgressHandler& progressHandler, const DownloadContext& context) {
    const fs::path root = directory.value_or(defaultModelsDirectory());
    offlineModelsLogger().info("Loading offline diarization models from " + root.string());
    // Both ends of the measured duration come from this one clock, which the context can supply.
    platform::Clock& clock = context.clockOrSystem();
    const auto start = clock.now();
    const platform::ComputeUnits units =
        configuration ? configuration->computeUnits : platform::ComputeUnits(platform::ComputeUnits::all);

    // These three models share one call because they run on the same compute units.
    const ModelHub::ModelTable models = ModelHub::loadModels(
        Repo::diarizer,
        {std::string(names::segmentationFile), std::string(names::embeddingFile),
         std::string(names::pldaRhoFile)},
        root, units, "offline", DownloadConfig::defaultConfig(), progressHandler, context);
    // An answer without the first group's models fails before FBank is asked for.
    takeModel(models, names::segmentationFile, names::segmentation);
    // The returned pointers are dropped here; the calls matter for the exception they throw.
    // fromLoadedModels() looks the models up again.
    takeModel(models, names::embeddingFile, names::embedding);
    takeModel(models, names::pldaRhoFile, names::pldaRho);

    // loadModels() takes one compute-unit setting for all its files, so FBank needs a call of its
    // own to stay on the CPU.
    const ModelHub::ModelTable frontEnd = ModelHub::loadModels(
        Repo::diarizer, {std::string(names::fbankFile)}, root, platform::ComputeUnits::cpuOnly, "offline",
        DownloadConfig::defaultConfig(), progressHandler, context);
    OfflineDiarizerModels set = fromLoadedModels(models, frontEnd);

    // Read after the hub calls, because the parameters file is looked for below the same root they
    // load into.
    set.pldaPsi = readPldaPsi(root);
    // Set last, so the psi decoding is counted as well.
    set.compilationDuration = std::chrono::duration<double>(clock.now() - start).count();
    offlineModelsLogger().info(
        fmt::format("Offline diarization models ready (compile: {:.2f}s, computeUnits: "
                    "segmentation/embedding/plda={}, fbank=.cpuOnly)",
                    set.compilationDuration, computeUnitsLabel(units)));
    return set;
}

OfflineDiarizerModels OfflineDiarizerModels::fromLoadedModels(const ModelHub::ModelTable& models,
                                                              const ModelHub::ModelTable& frontEnd) {
    // pldaPsi and compilationDuration keep their defaults here; load() fills them in afterwards.
    OfflineDiarizerModels set;
    set.segmentationModel = takeModel(models, names::segmentationFile, names::segmentation);
    set.embeddingModel = takeModel(models, names::embeddingFile, names::embedding);
    set.pldaRhoModel = takeModel(models, names::pldaRhoFile, names::pldaRho);
    set.fbankModel = takeModel(frontEnd, names::fbankFile, names::fbank);
    return set;
}

// Walks from the file to the numbers: locate, limit the size, parse, descend to the Base64 text,
// decode, then rebuild floats. For example "AACAPwAAAEA=" decodes to the bytes 00 00 80 3F 00 00
// 00 40 and gives {1.0, 2.0}.
std::vector<double> OfflineDiarizerModels::readPldaPsi(const fs::path& root) {
    const std::optional<fs::path> file = parametersFile(root);
    if (!file) {
        throw OfflineDiarizationError::processingFailed("PLDA parameters file not found in " + root.string());
    }
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(*file, sizeError);
    // An unknown size is not refused at this point; the read below has the same limit.
    if (!sizeError && size > maxParametersBytes) {
        throw OfflineDiarizationError::processingFailed("PLDA parameters file is too large");
    }
    // Reading stops at the same limit should the file grow in between.
    const std::string text = platform::readFile(*file, maxParametersBytes);
    nlohmann::json parameters;
    try {
        // A syntax error leaves this method as processingFailed with the file's name, not as the
        // JSON library's own exception.
        parameters = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw OfflineDiarizationError::processingFailed("Failed to parse " + file->filename().string() +
                                                        ": " + error.what());
    }
    // Builds the error without throwing it, so the `throw` stays visible at each place. The
    // structural checks and the Base64 check share this one message.
    const auto fail = [] {
        return OfflineDiarizationError::processingFailed("Failed to decode PLDA psi parameters");
    };
    if (!parameters.is_object()) {
        throw fail();
    }
    const auto tensors = parameters.find("tensors");
    if (tensors == parameters.end() || !tensors->is_object()) {
        throw fail();
    }
    const auto psi = tensors->find("psi");
    if (psi == tensors->end() || !psi->is_object()) {
        throw fail();
    }
    const auto data = psi->find("data_base64");
    if (data == psi->end() || !data->is_string()) {
        throw fail();
    }
    // get_ref throws a JSON type error on anything but a string, which the is_string() check above
    // rules out. It also avoids copying the text.
    const std::optional<std::vector<std::uint8_t>> bytes = decodeBase64(data->get_ref<const std::string&>());
    if (!bytes) {
        throw fail();
    }
    // Four bytes make one float32, so fewer cannot hold a single value.
    if (bytes->size() < 4) {
        throw OfflineDiarizationError::processingFailed("PLDA psi tensor is empty");
    }
    // Integer division drops an incomplete tail: 10 bytes give 2 values and the last 2 bytes go
    // unread.
    std::vector<double> values(bytes->size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint8_t* at = bytes->data() + 4 * i;
        // Assembled by shifts, so the result does not depend on the host's byte order: 00 00 80 3F
        // becomes 0x3F800000, which is 1.0.
        const std::uint32_t bits =
            static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
            (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
        float value;
        // memcpy reinterprets the bits without breaking the aliasing rules, as a pointer cast
        // would.
        std::memcpy(&value, &bits, sizeof value);
        // A NaN or infinite variance would put every embedding in one speaker without a word.
        if (!std::isfinite(value)) {
            throw OfflineDiarizationError::processingFailed("PLDA psi value " + std::to_string(i) + " in " +
                                                            file->filename().string() + " is not finite");
        }
        // Widening float to double is exact.
        values[i] = value;
    }
    return values;
}

} // namespace sonqua

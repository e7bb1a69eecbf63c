#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/ModelConfiguration.h"
#include "Platform/Net/TransportError.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/ASR/Manager/AsrTranscription.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Recognition/AsrModelFiles.h"
#include "tests/Support/HubReachability.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using sonqua::DownloadError;
using sonqua::FileDownloader;
using sonqua::HTTPStatusError;
using sonqua::ParakeetTdtExport;

// The export's files, fetched by the download stack into the recognizer's model cache (kept between
// runs), and the bundles and vocabulary file our code makes of them.
fs::path fetchExport(const ParakeetTdtExport::Export& entry) {
    const fs::path folder = sonqua::AsrModelFiles::defaultCacheDirectory(sonqua::AsrModelVersion::v3);
    const std::string revision = sonqua::ModelRegistry::mapRevision(entry.repository, entry.revision);
    for (const auto& file : entry.files) {
        FileDownloader::ensure({std::string(file.remotePath), file.bytes}, entry.repository,
                               folder / file.localPath, revision, std::nullopt,
                               sonqua::DownloadConfig::defaultConfig(), std::nullopt, {});
    }
    for (const auto& bundle : entry.bundles) {
        const fs::path path = folder / bundle.name;
        const std::uint64_t bytes = bundle.graphFile.empty() ? 0 : fs::file_size(path / bundle.graphFile);
        bundle.describe(bytes).writeBundle(path);
    }
    sonqua::ParakeetVocabularyText::convert(folder / ParakeetTdtExport::vocabularyText, entry.tokenCount,
                                            folder / entry.vocabularyFile);
    return folder;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        std::string plain;
        for (const char c : word) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
                plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        if (!plain.empty()) {
            result.push_back(plain);
        }
    }
    return result;
}

// Word edits from `reference` to `hypothesis` over the reference's word count.
double wordErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis) {
    std::vector<std::size_t> row(hypothesis.size() + 1);
    for (std::size_t j = 0; j <= hypothesis.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= hypothesis.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return reference.empty() ? 0 : static_cast<double>(row.back()) / static_cast<double>(reference.size());
}

std::vector<float> spoken(const fs::path& folder, const std::string& sentence) {
    const fs::path wav = folder / "spoken.wav";
    const fs::path raw = folder / "spoken.f32";
    if (!tamsel::testing::runToSuccess({"espeak-ng", "-w", wav.string(), sentence}) ||
        !tamsel::testing::runToSuccess({"sox", wav.string(), "-r", "16000", "-c", "1", "-e", "floating-point",
                                        "-b", "32", "-t", "raw", raw.string(), "pad", "0.3", "0.5"})) {
        return {};
    }
    const std::string bytes = tamsel::testing::readFile(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// The real v3 export, downloaded by name, recognizes a spoken sentence.
TEST(AsrOnnxExportHubTest, TheHubsV3ExportRecognizesASpokenSentence) {
    const ParakeetTdtExport::Export& entry = ParakeetTdtExport::v3();
    // The skip is the test's one line of output.
    const bool mirrors = sonqua::AppLogger::mirrorsToConsole();
    sonqua::AppLogger::setMirrorsToConsole(false);
    const std::shared_ptr<void> restoreMirrors(
        nullptr, [mirrors](void*) { sonqua::AppLogger::setMirrorsToConsole(mirrors); });
    fs::path folder;
    try {
        folder = fetchExport(entry);
    } catch (...) {
        if (!tamsel::testing::hubUnreachable(std::current_exception())) {
            throw;
        }
        std::printf("skipped: %s is not reachable from this machine\n",
                    std::string(entry.repository).c_str());
        GTEST_SKIP();
    }
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuOnly;
    sonqua::AsrManager manager(
        sonqua::ASRConfig::defaultConfig(),
        sonqua::AsrModelsLoader::loadLocal(folder, sonqua::AsrModelVersion::v3, configuration));

    tamsel::testing::TemporaryDirectory directory;
    const std::string sentence = "The harbour plans were approved this morning after a long debate.";
    const std::vector<float> samples = spoken(directory.path(), sentence);
    ASSERT_GT(samples.size(), 16000u) << "espeak-ng and sox made no speech";
    sonqua::TdtDecoderState state = sonqua::TdtDecoderState::make(2);
    const sonqua::ASRResult result = sonqua::AsrTranscription::transcribe(manager, samples, state);
    const double rate = wordErrorRate(words(sentence), words(result.text));
    std::printf("word error rate %.3f: \"%s\"\n", rate, result.text.c_str());
    EXPECT_LE(rate, 0.15) << result.text;
}

} // namespace

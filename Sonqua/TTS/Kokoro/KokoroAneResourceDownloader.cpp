/*
 * Brings models, voices and pronunciation assets into the local cache and goes to the network when
 * one is absent or rejected. Whole repositories and bundles go through ModelHub, while single
 * files are fetched on their own, many of them under CheckedCacheFile with a test of their
 * content. Assets of one variant lie in its repository folder, which ensureModels returns and the
 * voice, Mandarin and Japanese methods take as an argument; the shared G2P files lie in another
 * folder under the same root. Needed assets throw on failure, while optional ones log it and
 * return nothing, so speech can go on without them.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Net/URL.h"
#include "Platform/Text/CharacterClass.h"
#include "Sonqua/G2P/Japanese/JapaneseMecabDictionary.h"
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmmTables.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroOnnxExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Catalogue/ModelSet.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Hub/CheckedCacheFile.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"
#include "Sonqua/TTS/Kokoro/KokoroAneConstants.h"
#include "Sonqua/TTS/Kokoro/KokoroAneModelCacheMigrationCoordinator.h"
#include "Sonqua/TTS/Kokoro/KokoroAneRemoteAsset.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"

namespace sonqua {

namespace {

// 522240 / 1024 = 510, the figure in the conversion log line of ensureVoicePack. A fetched raw
// pack of any other size is not stored.
constexpr std::size_t rawVoicePackBytes = 522240;

// Built on first use and kept for the life of the program, so the returned reference stays valid.
const AppLogger& downloaderLogger() {
    static const AppLogger instance("KokoroAneResourceDownloader");
    return instance;
}

// Only letters, digits and "_" survive, so a name never leaves its folder.
std::string reducedVoiceName(std::string_view name) {
    // "../af_heart" becomes "af_heart" and "af-heart" becomes "afheart", while "../" leaves an
    // empty string, which the caller has to refuse.
    std::string reduced;
    for (char32_t scalar : platform::codePoints(name)) {
        if (platform::isLetter(scalar) || platform::isDigit(scalar) || scalar == U'_') {
            platform::appendUtf8(reduced, scalar);
        }
    }
    return reduced;
}

// The whole body of a file of the repository, or nothing for a bad URL, a transport error or a status
// outside 2xx.
std::optional<std::string> fetchRemoteFile(const std::string& remotePath, const std::string& description) {
    const std::optional<platform::URL> url = KokoroAneRemoteAsset::url(remotePath);
    if (!url) {
        return std::nullopt;
    }
    try {
        return AssetDownloader::fetchData(*url, description, HFClient::session(), downloaderLogger());
    } catch (const std::exception&) {
        // The reason is dropped here, so a missing file and a broken connection look the same to
        // the caller. ensureVoicePack relies on this to move on to its next source without
        // handling exceptions.
        return std::nullopt;
    }
}

// A given directory is used as it stands, without "Models" added. The cache folder is asked for
// only when none is given, so its error cannot arise otherwise.
std::filesystem::path kokoroModelsRoot(const std::optional<std::filesystem::path>& directory) {
    return directory
               ? *directory
               : TtsCacheDirectory::ensure() / std::string(KokoroAneResourceDownloader::modelsSubdirectory);
}

// The folder does not depend on the variant, so the languages share one copy of what is stored
// here.
std::filesystem::path sharedG2PFolder(const std::optional<std::filesystem::path>& directory) {
    return kokoroModelsRoot(directory) / Repo(Repo::kokoro).folderName();
}

// Repository downloads and exported voices use this one configuration, so a changed value applies
// to both.
const DownloadConfig& kokoroDownloadConfig() {
    static const DownloadConfig config(1800, 1048576, 120, 4);
    return config;
}

// The text a caught error shows; called inside a catch block.
std::string currentErrorDescription() {
    // Outside a catch block current_exception is null, and there would be no error to describe.
    return localizedDescription(std::current_exception());
}

// One fetched-whole asset of the repository at `destination`, used once `check` passes it: a cached
// file that fails is logged, deleted and fetched again.
std::filesystem::path ensureCheckedAsset(const std::filesystem::path& destination,
                                         const std::string& remotePath, const std::string& description,
                                         const std::string& downloadLine,
                                         const CheckedCacheFile::Check& check) {
    // The download goes to the path CheckedCacheFile hands over, not straight to `destination`, so
    // a file can be judged before it takes its final name. The callbacks borrow the arguments by
    // reference and must not outlive this call.
    return CheckedCacheFile::ensure(
        destination, check,
        [&](const std::filesystem::path& incoming) {
            downloaderLogger().info(downloadLine);
            KokoroAneRemoteAsset::fetchAndStore(remotePath, incoming, description, downloaderLogger());
        },
        [&](const std::string& reason) {
            downloaderLogger().warning("Cached " + description + " rejected (" + reason +
                                       "); re-downloading");
        });
}

// The two pinyin dictionaries in `folder`, phrases first, each passed to its check.
void ensurePinyinDictionaries(const std::filesystem::path& folder,
                              const CheckedCacheFile::Check& checkPhrases,
                              const CheckedCacheFile::Check& checkSingles) {
    namespace K = KokoroAneConstants;
    // The folder has to exist before a download can be written into it.
    HubFiles::createDirectories(folder);
    // The tuples hold references to the two checks, which live as long as this call. When the
    // phrases fail, the exception leaves the loop before the second file is looked at.
    const std::tuple<std::string_view, std::string_view, const CheckedCacheFile::Check&> files[] = {
        {K::g2pPinyinPhrasesFile, K::g2pPinyinPhrasesRemoteFile, checkPhrases},
        {K::g2pPinyinSingleFile, K::g2pPinyinSingleRemoteFile, checkSingles},
    };
    // The hub and the cache may use different names for the same file: it is fetched as `remote`
    // and stored as `local`.
    for (const auto& [local, remote, check] : files) {
        const std::string remoteName(remote);
        ensureCheckedAsset(folder / std::string(local), std::string(K::g2pRemoteSubdir) + "/" + remoteName,
                           "Mandarin G2P asset " + remoteName,
                           "Downloading Mandarin G2P asset '" + remoteName + "' from " +
                               std::string(K::g2pRemoteRepo) + "/" + std::string(K::g2pRemoteSubdir) + "/...",
                           check);
    }
}

// A voice of the ONNX export standing in for the repository: its raw style table, fetched by name at
// the export's revision with the download stack's resumption, retries and checks, and taken only at the
// table's size. Like the float form of the catalogue's voices, any failure is the voice not being found.
std::filesystem::path ensureExportedVoice(const LinuxModelEntry& entry, const std::string& voice,
                                          const std::filesystem::path& destination,
                                          const KokoroAneError& notFound) {
    try {
        FileDownloader::ensure({KokoroOnnxExport::voicePath(voice), KokoroOnnxExport::voiceBytes},
                               entry.repository, destination, LinuxModelDownloader::revision(entry),
                               std::nullopt, kokoroDownloadConfig(), std::nullopt, {});
    } catch (const std::exception&) {
        // The caller built this error beforehand, with the voice name as it was asked for. The
        // download's own reason is not kept.
        throw notFound;
    }
    downloaderLogger().info("Downloaded voice pack '" + voice + "' (" +
                            std::to_string(KokoroOnnxExport::voiceBytes / 1024) + " KB)");
    return destination;
}

} // namespace

std::filesystem::path
KokoroAneResourceDownloader::repositoryDirectory(KokoroAneVariant variant,
                                                 std::optional<std::filesystem::path> directory) {
    // Composes the path without looking whether the repository folder exists; ensureModels is what
    // fills it.
    return kokoroModelsRoot(directory) / variant.repo().folderName();
}

std::filesystem::path
KokoroAneResourceDownloader::ensureModels(KokoroAneVariant variant,
                                          std::optional<std::filesystem::path> directory,
                                          const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path modelsDirectory = kokoroModelsRoot(directory);
    // Passing the resolved root on means the cache folder is looked up once and both paths are
    // sure to share it.
    const std::filesystem::path repoDirectory = repositoryDirectory(variant, modelsDirectory);
    std::set<std::string> required = ModelNames::KokoroAne::requiredCoreMLModels();
    required.insert(std::string(ModelNames::KokoroAne::vocab));
    // The repository of English, Spanish and French may also hold the whole acoustic model as one graph,
    // as the Linux model set fetches it in place of the stages.
    const std::set<std::string> singleGraph = variant.repo() == Repo::kokoroAne
                                                  ? ModelNames::KokoroAne::requiredSingleGraphModels()
                                                  : std::set<std::string>{};
    // The names are relative to the repository folder and must match the layout ensureVoicePack
    // uses: "voices/zf_001.bin" for Mandarin, but plain "af_heart.bin" for English. A mismatch
    // would make the cache look incomplete on every call.
    if (variant == KokoroAneVariant::mandarin) {
        required.insert("voices/zf_001.bin");
        required.insert(std::string(ModelNames::KokoroAne::g2pwModelZh));
    } else if (variant == KokoroAneVariant::japanese) {
        required.insert("voices/jf_alpha.bin");
    } else {
        // Spanish and French keep English's default voice file as their repository's default.
        required.insert("af_heart.bin");
    }

    const std::string variantName(variant.rawValue());
    // This has to come before the presence test, which must see the folder as the repair leaves
    // it; tested earlier, bundles of the older layout could pass for a full cache.
    KokoroAneModelCacheMigrationCoordinator::shared().repairIfNeeded(variant.repo(), modelsDirectory,
                                                                     repoDirectory, progressHandler);
    // With the error_code overload a failed lookup counts as absent, so it leads to a download and
    // not to an exception.
    const auto allPresent = [&](const std::set<std::string>& names) {
        return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            std::error_code existence;
            return std::filesystem::exists(repoDirectory / name, existence);
        });
    };
    // The single graph's bundle must also be whole: its graph is fetched straight into its folder, so a
    // download cut short leaves the folder without the description written last.
    if (allPresent(required) ||
        (!singleGraph.empty() && ModelCache::incompleteFiles(repoDirectory, singleGraph).empty())) {
        // Either set is enough to get here: the stages with vocabulary and default voice, or the
        // complete single graph. The emptiness test in the condition matters because a variant
        // without a single graph has an empty set, in which nothing can be incomplete, and it
        // would pass for a full cache.
        downloaderLogger().info("Kokoro ANE models (" + variantName + ") found in cache at " +
                                repoDirectory.string());
        return repoDirectory;
    }
    downloaderLogger().info("Downloading Kokoro ANE models (" + variantName + ") from HuggingFace...");
    // The models root is passed, not repoDirectory, and no subset is named, unlike the "g2p-only"
    // request in ensureG2PAssets. One missing name is enough to get here.
    ModelHub::download(variant.repo(), modelsDirectory, std::nullopt, {}, kokoroDownloadConfig(),
                       progressHandler);
    return repoDirectory;
}

// Sources are tried in order until one works: the cached file; then, where the catalogue has an
// export for the repository, that export alone; otherwise the raw pack and, for variants without
// "voices/", the JSON form. The result has the same path whatever its source, so a later call
// finds it in the cache.
std::filesystem::path KokoroAneResourceDownloader::ensureVoicePack(std::string_view name,
                                                                   const std::filesystem::path& repoDirectory,
                                                                   KokoroAneVariant variant) {
    // Paths are built from the reduced name, while error texts keep the name as given, so the
    // caller can recognise it.
    const std::string voice = reducedVoiceName(name);
    if (voice.empty()) {
        throw KokoroAneError::downloadFailed("Invalid voice name: " + std::string(name));
    }
    // "af_heart" gives "af_heart.bin" for English, and "zf_001" gives "voices/zf_001.bin" for
    // Mandarin. The same relative path serves the local folder and the hub.
    const std::string relativePath = (variant.useVoicesSubdir() ? "voices/" : "") + voice + ".bin";
    const std::filesystem::path destination = repoDirectory / relativePath;
    std::error_code existence;
    // Presence alone decides here, so the steps below must store a file under this name only once
    // its size or its conversion has been accepted.
    if (std::filesystem::exists(destination, existence)) {
        return destination;
    }
    // The parent may be "voices/", which need not exist yet even when the repository folder does.
    std::filesystem::create_directories(destination.parent_path());
    const std::string variantName(variant.rawValue());
    downloaderLogger().info("Downloading voice pack '" + voice + "' (" + variantName +
                            ") from HuggingFace...");

    const auto notFound = [&] {
        return KokoroAneError::voiceNotFound(std::string(name), variant, variant.knownVoices());
    };
    // Where an export stands in, its outcome is final: a failure throws from the helper, and the
    // raw and JSON forms below are not tried.
    if (const LinuxModelEntry* entry = ModelSet::exportFor(variant.repo())) {
        return ensureExportedVoice(*entry, voice, destination, notFound());
    }
    // A variant kept in a subfolder of its repository needs that folder in front: with a sub-path
    // "x", "af_heart.bin" is requested as "x/af_heart.bin". The JSON path further down takes no
    // such prefix.
    const Repo repo = variant.repo();
    const std::optional<std::string_view> subPath = repo.subPath();
    const std::string rawPath = subPath ? std::string(*subPath) + "/" + relativePath : relativePath;
    const std::optional<std::string> raw = fetchRemoteFile(rawPath, voice + " voice pack");
    // The size is the test for the raw form. A body of 522239 bytes counts as no pack at all, and
    // control goes on to the JSON form or to voiceNotFound.
    if (raw && raw->size() == rawVoicePackBytes) {
        platform::writeFileAtomically(destination, *raw);
        downloaderLogger().info("Downloaded voice pack '" + voice + "' (" +
                                std::to_string(raw->size() / 1024) + " KB)");
        return destination;
    }
    if (variant.useVoicesSubdir()) {
        throw notFound();
    }

    const std::string jsonPath = "voices/" + voice + ".json";
    const std::optional<std::string> json = fetchRemoteFile(jsonPath, voice + " voice pack (json)");
    if (!json) {
        throw notFound();
    }
    // Declared outside the try block so the pack outlives it. Only the parse is guarded: malformed
    // JSON becomes voiceNotFound, while an error in the write below reaches the caller unchanged.
    std::optional<KokoroAneVoicePack> pack;
    try {
        pack = KokoroAneVoicePack::loadFromJSON(*json);
    } catch (const std::exception&) {
        throw notFound();
    }
    platform::writeFileAtomically(destination, pack->binaryData());
    downloaderLogger().info("Converted voice pack '" + voice + "' from " + jsonPath + " (" +
                            std::to_string(json->size() / 1024) + " KB → 510 KB)");
    return destination;
}

std::filesystem::path
KokoroAneResourceDownloader::ensureMandarinG2P(const std::filesystem::path& repoDirectory,
                                               const DownloadProgressHandler&) {
    const std::filesystem::path folder = repoDirectory / std::string(KokoroAneConstants::g2pSubdir);
    // These checks parse a file and drop the result, since a parse that throws is the rejection. A
    // caller that also needs the contents should use loadMandarinDictionary, which keeps what its
    // checks have parsed.
    ensurePinyinDictionaries(
        folder, [](const std::filesystem::path& file) { MandarinPinyinDict::readPhrases(file); },
        [](const std::filesystem::path& file) { MandarinPinyinDict::readSingles(file); });
    return folder;
}

MandarinPinyinDict
KokoroAneResourceDownloader::loadMandarinDictionary(const std::filesystem::path& repoDirectory) {
    // Filled by the checks themselves, so testing and loading are one parse. A parse that throws
    // assigns nothing, and when a cached file is rejected and fetched again, the value left is
    // that of the file accepted last.
    std::optional<MandarinPinyinDict::Phrases> phrases;
    std::optional<MandarinPinyinDict::Singles> singles;
    ensurePinyinDictionaries(
        repoDirectory / std::string(KokoroAneConstants::g2pSubdir),
        [&](const std::filesystem::path& file) { phrases = MandarinPinyinDict::readPhrases(file); },
        [&](const std::filesystem::path& file) { singles = MandarinPinyinDict::readSingles(file); });
    // Both optionals hold a value here, because ensurePinyinDictionaries returns only after both
    // files have passed their checks and throws otherwise. Moving them avoids copying the tables.
    return MandarinPinyinDict(std::move(*phrases), std::move(*singles));
}

std::optional<std::filesystem::path>
KokoroAneResourceDownloader::ensureMandarinJiebaHmm(const std::filesystem::path& repoDirectory) {
    namespace K = KokoroAneConstants;
    const std::filesystem::path folder = repoDirectory / std::string(K::g2pSubdir);
    // The tables are optional, so even a folder that cannot be created is logged and reported as
    // nothing, not thrown.
    try {
        HubFiles::createDirectories(folder);
    } catch (const std::exception&) {
        downloaderLogger().warning("Could not create jieba HMM cache dir: " + currentErrorDescription());
        return std::nullopt;
    }
    const std::pair<std::string_view, std::string_view> files[] = {
        {K::jiebaHmmStartFile, K::jiebaHmmStartRemoteFile},
        {K::jiebaHmmTransFile, K::jiebaHmmTransRemoteFile},
        {K::jiebaHmmEmitFile, K::jiebaHmmEmitRemoteFile},
    };
    for (const auto& [local, remote] : files) {
        const std::string remoteName(remote);
        // The three tables count as all or nothing. If the second fails, the third is not
        // requested and nothing is returned, but the first stays cached, and the next call checks
        // it again before use.
        try {
            ensureCheckedAsset(
                folder / std::string(local), std::string(K::g2pRemoteSubdir) + "/" + remoteName,
                "jieba HMM asset " + remoteName,
                "Downloading jieba HMM asset '" + remoteName + "' from " + std::string(K::g2pRemoteRepo) +
                    "/" + std::string(K::g2pRemoteSubdir) + "/...",
                MandarinJiebaHmmTables::validateFile);
        } catch (const std::exception&) {
            downloaderLogger().warning("Jieba HMM asset '" + std::string(local) + "' unavailable (" +
                                       currentErrorDescription() + "); HMM segmentation disabled.");
            return std::nullopt;
        }
    }
    return folder;
}

std::optional<std::filesystem::path>
KokoroAneResourceDownloader::ensureMandarinG2pw(const std::filesystem::path& repoDirectory) {
    namespace K = KokoroAneConstants;
    const std::filesystem::path folder = repoDirectory / std::string(K::g2pwSubdir);
    const std::string dictOnly = " \u2014 Mandarin G2P will run dict-only";
    try {
        HubFiles::createDirectories(folder);
    } catch (const std::exception&) {
        downloaderLogger().info(
            "g2pW assets unavailable (could not create cache dir: " + currentErrorDescription() + ")");
        return std::nullopt;
    }
    const std::pair<std::string_view, std::string_view> files[] = {
        {K::g2pwVocabFile, K::g2pwVocabRemoteFile},
        {K::g2pwPolyphonicCharsFile, K::g2pwPolyphonicCharsRemoteFile},
    };
    for (const auto& [local, remote] : files) {
        // Presence is enough for these two files: fetchAndStore writes atomically, so a file it
        // has put under this name is complete. No test of the content follows.
        if (HubFiles::exists(folder / std::string(local))) {
            continue;
        }
        const std::string remoteName(remote);
        try {
            KokoroAneRemoteAsset::fetchAndStore(std::string(K::g2pwRemoteSubdir) + "/" + remoteName,
                                                folder / std::string(local),
                                                "Mandarin g2pW asset " + remoteName, downloaderLogger());
        } catch (const std::exception&) {
            downloaderLogger().info("g2pW asset '" + std::string(local) + "' unavailable (" +
                                    currentErrorDescription() + ")" + dictOnly);
            return std::nullopt;
        }
    }
    const std::filesystem::path bundle = folder / std::string(K::g2pwModelBundle);
    // Tested last, so the two files above may be fetched and kept even when the result is nothing.
    // The bundle arrives with the Mandarin models, so ensureModels should have run on this folder
    // first.
    if (!HubFiles::exists(bundle)) {
        downloaderLogger().info("g2pW CoreML bundle missing at " + bundle.string() + dictOnly);
        return std::nullopt;
    }
    return folder;
}

std::filesystem::path
KokoroAneResourceDownloader::ensureJapaneseG2P(const std::filesystem::path& repoDirectory) {
    namespace K = KokoroAneConstants;
    const std::filesystem::path folder = repoDirectory / std::string(K::g2pSubdir);
    HubFiles::createDirectories(folder);
    // Unlike the optional Mandarin tables, a failure here throws out of the loop; files accepted
    // before it stay in the folder.
    for (std::string_view fileName : K::japaneseG2PFiles) {
        const std::string name(fileName);
        CheckedCacheFile::ensure(
            folder / name,
            [&name](const std::filesystem::path& file) {
                // The name is passed beside the path, so choosing the test for a file does not
                // depend on what the path handed in is called.
                JapaneseMecabDictionary::validateAsset(name, file);
            },
            [&](const std::filesystem::path& incoming) {
                downloaderLogger().info("Downloading Japanese G2P asset '" + name + "' from " +
                                        std::string(K::g2pRemoteRepo) + "/" +
                                        std::string(K::japaneseG2PRemoteSubdir) + "/...");
                // skipIfExists applies to `incoming`, so a file already lying at that path would
                // be taken in place of a download. File mode passes the body on through a file
                // mover, where ensureLexiconCache uses data mode and a writer.
                const AssetDownloader::Descriptor descriptor{
                    .description = "Japanese G2P asset " + name,
                    .remoteURL = KokoroAneRemoteAsset::requireURL(std::string(K::japaneseG2PRemoteSubdir) +
                                                                  "/" + name),
                    .destinationURL = incoming,
                    .skipIfExists = true,
                    .transferMode = AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover),
                };
                AssetDownloader::ensure(descriptor, HFClient::session(), downloaderLogger());
            },
            [&name](const std::string& reason) {
                downloaderLogger().warning("Cached Japanese G2P asset '" + name + "' rejected (" + reason +
                                           "); re-downloading");
            });
    }
    return folder;
}

std::filesystem::path
KokoroAneResourceDownloader::ensureLexiconCache(std::string_view name,
                                                std::optional<std::filesystem::path> directory,
                                                const CheckedCacheFile::Check& check) {
    const std::filesystem::path folder = sharedG2PFolder(directory);
    HubFiles::createDirectories(folder);
    const std::filesystem::path destination = folder / std::string(name);
    // One fetch serves both branches: without a check it aims at `destination` itself, with one at
    // the path CheckedCacheFile chooses. `name` is both the local file name and the path from the
    // repository's root.
    const auto fetch = [&](const std::filesystem::path& incoming) {
        // The URL is built before the file is looked for, so a name that yields no URL throws even
        // when the file is already cached.
        const AssetDownloader::Descriptor descriptor{
            .description = std::string(name),
            .remoteURL = KokoroAneRemoteAsset::requireURL(name),
            .destinationURL = incoming,
            .skipIfExists = true,
            .transferMode = AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter),
        };
        AssetDownloader::ensure(descriptor, HFClient::session(), downloaderLogger());
    };
    if (!check) {
        // Skips the request when the file is there.
        fetch(destination);
        return destination;
    }
    return CheckedCacheFile::ensure(destination, check, fetch, [&](const std::string& reason) {
        downloaderLogger().warning("Cached lexicon cache " + std::string(name) + " rejected (" + reason +
                                   "); re-downloading");
    });
}

std::optional<std::filesystem::path>
KokoroAneResourceDownloader::ensureEnglishLexicon(std::optional<std::filesystem::path> directory) {
    try {
        // No check is passed, so a file already there is accepted by its presence. parent_path
        // turns the file's path into the folder that callers expect.
        return ensureLexiconCache("us_lexicon_cache.json", std::move(directory)).parent_path();
    } catch (const std::exception&) {
        downloaderLogger().warning("English lexicon cache unavailable (" + currentErrorDescription() + ")" +
                                   " \u2014 falling back to BART G2P only");
        return std::nullopt;
    }
}

void KokoroAneResourceDownloader::ensureG2PAssets(std::optional<std::filesystem::path> directory,
                                                  const DownloadProgressHandler& progressHandler) {
    // The root is kept in its own variable because ModelHub::download takes it below, while the
    // presence test needs the repository folder inside it.
    const std::filesystem::path modelsDirectory = kokoroModelsRoot(directory);
    const std::filesystem::path folder = modelsDirectory / Repo(Repo::kokoro).folderName();
    const std::set<std::string> required = ModelNames::G2P::requiredModels();
    // A single missing name is enough to request the whole "g2p-only" subset; with nothing
    // missing, no request is made and the progress handler is not called.
    if (std::all_of(required.begin(), required.end(),
                    [&](const std::string& name) { return HubFiles::exists(folder / name); })) {
        return;
    }
    downloaderLogger().info("Downloading shared kokoro G2P assets from HuggingFace...");
    ModelHub::download(Repo::kokoro, modelsDirectory, "g2p-only", {}, kokoroDownloadConfig(),
                       progressHandler);
}

void KokoroAneResourceDownloader::ensureMultilingualG2PAssets(
    std::optional<std::filesystem::path> directory, const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path folder = sharedG2PFolder(directory);
    // A std::set iterates in ascending order: the decoder before the encoder.
    const std::set<std::string> bundles = ModelNames::MultilingualG2P::requiredModels();
    static constexpr std::string_view innerFiles[] = {"coremldata.bin", "model.mil", "metadata.json",
                                                      "weights/weight.bin", "analytics/coremldata.bin"};
    for (const std::string& bundle : bundles) {
        // A bundle is a folder, so its mere existence would not show that a download was cut
        // short; its inner files are looked for one by one. With four of the five present the
        // bundle is fetched again, while a complete neighbour is skipped.
        const bool complete =
            std::all_of(std::begin(innerFiles), std::end(innerFiles), [&](std::string_view file) {
                return HubFiles::exists(folder / bundle / std::string(file));
            });
        if (complete) {
            continue;
        }
        downloaderLogger().info("Downloading " + bundle + " from HuggingFace...");
        // This overload is given the shared folder itself, in contrast to the models root in
        // ensureG2PAssets. An exception ends the loop, so bundles later in the order are not
        // tried.
        ModelHub::download(Repo::kokoro, bundle, folder, kokoroDownloadConfig(), progressHandler, {});
    }
}

} // namespace sonqua

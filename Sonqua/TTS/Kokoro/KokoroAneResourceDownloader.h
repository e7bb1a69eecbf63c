#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Sonqua/G2P/Mandarin/MandarinPinyinDict.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Hub/CheckedCacheFile.h"
#include "Sonqua/Shared/Speech/KokoroAneVariant.h"

namespace sonqua {

// Puts the files the Kokoro engine reads into the local cache, fetching what is missing from the model
// hub. Calls block; each returns where its asset lies.
class KokoroAneResourceDownloader {
public:
    KokoroAneResourceDownloader() = delete;

    static constexpr std::string_view modelsSubdirectory = "Models";

    // The variant's repository folder under `directory`, or under the TTS cache folder's "Models" when
    // none is given (the cache folder's error is thrown).
    static std::filesystem::path repositoryDirectory(KokoroAneVariant variant,
                                                     std::optional<std::filesystem::path> directory);

    // The variant's repository folder holding the seven stage bundles, the vocabulary and the default
    // voice (and for Mandarin the g2pW bundle), after replacing stage bundles of an older layout;
    // downloads the repository when any of them is missing. Throws the repair's or download's error.
    static std::filesystem::path ensureModels(KokoroAneVariant variant,
                                              std::optional<std::filesystem::path> directory,
                                              const DownloadProgressHandler& progressHandler = {});

    // The voice's raw pack in `repoDirectory` ("voices/" for Mandarin and Japanese), fetched when
    // missing: the raw form when the hub has one of the right size, else (English, Spanish, French) the
    // JSON form, converted. The name keeps only letters, digits and "_". Throws downloadFailed for a name
    // with nothing left, voiceNotFound when neither form can be had, and the file system's errors.
    static std::filesystem::path ensureVoicePack(std::string_view name,
                                                 const std::filesystem::path& repoDirectory,
                                                 KokoroAneVariant variant);

    // `repoDirectory`/"g2p" with the two pinyin dictionaries, each fetched when missing and parsed (no
    // progress is reported). A fetched file replaces nothing until it has parsed; a cached one that does
    // not parse is deleted and fetched again once. Throws the first failure (a malformed file's
    // MandarinPinyinDict::LoadError names it); files stored before it stay.
    static std::filesystem::path ensureMandarinG2P(const std::filesystem::path& repoDirectory,
                                                   const DownloadProgressHandler& progressHandler = {});
    // The dictionary of ensureMandarinG2P's two files, each parsed once. Throws as ensureMandarinG2P.
    static MandarinPinyinDict loadMandarinDictionary(const std::filesystem::path& repoDirectory);
    // `repoDirectory`/"g2p" with the three jieba HMM tables, each checked as the tables' loader checks
    // it and fetched again once when cached but bad, or nothing (logged) when one cannot be had:
    // Mandarin then segments without the HMM.
    static std::optional<std::filesystem::path>
    ensureMandarinJiebaHmm(const std::filesystem::path& repoDirectory);
    // `repoDirectory`/"g2pw" with the tokenizer vocabulary, the polyphone list and the compiled bundle
    // (which comes with the models and is never fetched here), or nothing (logged): Mandarin then runs
    // on its dictionary alone.
    static std::optional<std::filesystem::path>
    ensureMandarinG2pw(const std::filesystem::path& repoDirectory);
    // `repoDirectory`/"g2p" with the five Japanese dictionary files. A fetched file replaces nothing
    // until it passes its format test; a cached file that fails it is deleted and fetched again; when it
    // cannot be deleted the deletion's error is thrown, since the rejected file would otherwise stay and
    // be taken for the download.
    static std::filesystem::path ensureJapaneseG2P(const std::filesystem::path& repoDirectory);
    // The lexicon cache `name` in the shared G2P folder, fetched when missing. With a `check` (the
    // lexicon's loader; it runs on exactly the file returned), a fetched file replaces nothing until it
    // passes, and a cached one that fails is deleted and fetched again once; the check's error is thrown.
    static std::filesystem::path ensureLexiconCache(std::string_view name,
                                                    std::optional<std::filesystem::path> directory,
                                                    const CheckedCacheFile::Check& check = {});
    // The shared G2P folder holding "us_lexicon_cache.json", or nothing (logged) when it cannot be had:
    // English then relies on the neural G2P model alone.
    static std::optional<std::filesystem::path>
    ensureEnglishLexicon(std::optional<std::filesystem::path> directory);
    // The English G2P model in the shared G2P folder, downloaded when any of its files is missing.
    static void ensureG2PAssets(std::optional<std::filesystem::path> directory,
                                const DownloadProgressHandler& progressHandler = {});
    // The two multilingual G2P bundles in the shared G2P folder; a bundle missing any of its five files
    // is downloaded again whole.
    static void ensureMultilingualG2PAssets(std::optional<std::filesystem::path> directory,
                                            const DownloadProgressHandler& progressHandler = {});
};

} // namespace sonqua

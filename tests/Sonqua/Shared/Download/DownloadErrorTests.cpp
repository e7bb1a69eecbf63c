#include "Sonqua/Shared/Download/DownloadError.h"

#include <exception>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"

namespace {

using sonqua::DownloadError;

TEST(DownloadErrorTest, EachCaseHasItsFixedText) {
    struct Case {
        DownloadError error;
        std::string description;
    };
    const std::vector<Case> cases{
        {DownloadError::rateLimited(429, "slow down"), "Hugging Face rate limit encountered: slow down"},
        {DownloadError::downloadFailed("Ravensk/a/x.bin",
                                       std::make_exception_ptr(sonqua::HTTPStatusError(404))),
         "Failed to download Ravensk/a/x.bin: The server answered with HTTP status 404."},
        {DownloadError::modelNotFound("Ravensk/a/x.bin"), "Model file not found: Ravensk/a/x.bin"},
        {DownloadError::htmlErrorResponse("Ravensk/a", "<html>"),
         "HuggingFace returned HTML instead of JSON for Ravensk/a (rate limit or server issue): <html>"},
        {DownloadError::invalidArtifact("Ravensk/a/x.json", "empty file"),
         "Downloaded artifact for Ravensk/a/x.json is invalid (empty file); refusing to cache it."},
        {DownloadError::stalled("Ravensk/a/x.bin", 120.0),
         "Download of Ravensk/a/x.bin stalled (no meaningful progress for 120s); cancelled for retry."},
        {DownloadError::stalled("x", 0.9),
         "Download of x stalled (no meaningful progress for 0s); cancelled for retry."},
        {DownloadError::stalled("x", 59.99),
         "Download of x stalled (no meaningful progress for 59s); cancelled for retry."},
        {DownloadError::stalled("x", -0.5),
         "Download of x stalled (no meaningful progress for 0s); cancelled for retry."},
        {DownloadError::networkDisabled("listing"), "Sonqua offline mode: listing blocked"},
        {DownloadError::modelMissing("Ravensk/a", {"A.mlmodelc", "vocab.json"}),
         "Sonqua offline mode: required models missing for Ravensk/a: A.mlmodelc, vocab.json"},
        {DownloadError::modelMissing("Ravensk/a", {}),
         "Sonqua offline mode: required models missing for Ravensk/a: "},
        {DownloadError::invalidResponse(), "Received an invalid response from Hugging Face."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_STREQ(c.error.what(), c.description.c_str());
    }
}

TEST(DownloadErrorTest, TheCaseAndItsPayloadAreKept) {
    const auto error = DownloadError::rateLimited(503, "busy");
    ASSERT_TRUE(error.is<DownloadError::RateLimited>());
    EXPECT_EQ(error.get<DownloadError::RateLimited>()->statusCode, 503);
    EXPECT_EQ(error.get<DownloadError::Stalled>(), nullptr);
}

TEST(DownloadConfigTest, Defaults) {
    constexpr auto config = sonqua::DownloadConfig::defaultConfig();
    EXPECT_EQ(config, sonqua::DownloadConfig(1800, 1048576, 120, 4));
    EXPECT_EQ(config.minStallBytes, 1024 * 1024);
}

TEST(DownloadProgressTest, PhasesCompareByCaseAndPayload) {
    using sonqua::DownloadPhase;
    EXPECT_EQ(sonqua::DownloadProgress(0.25, DownloadPhase::downloading(1, 4)),
              sonqua::DownloadProgress(0.25, DownloadPhase::downloading(1, 4)));
    EXPECT_NE(DownloadPhase::downloading(1, 4), DownloadPhase::downloading(2, 4));
    EXPECT_NE(DownloadPhase::listing(), DownloadPhase::compiling("Encoder"));
    EXPECT_EQ(DownloadPhase::compiling("Encoder").get<DownloadPhase::Compiling>()->modelName, "Encoder");
}

} // namespace

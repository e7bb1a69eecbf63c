#include "Sonqua/Shared/Download/ModelRegistry.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/AppLogger.h"
#include "tests/Support/ScopedEnvironment.h"

namespace {

using platform::ProxyServer;
using platform::ProxySettings;
using sonqua::AppLogger;
using sonqua::ModelRegistry;
using Overrides = std::map<std::string, std::string>;

// The overrides are process-wide; each test starts without any and leaves none behind. The custom
// base URL cannot be cleared, so only a child process sets it.
class ModelRegistryTest : public ::testing::Test {
protected:
    ModelRegistryTest() {
        ModelRegistry::setRepoOverrides({});
        ModelRegistry::setRevisionOverrides({});
        environment_.unset("REGISTRY_URL");
        environment_.unset("MODEL_REGISTRY_URL");
        environment_.unset("https_proxy");
        environment_.unset("http_proxy");
        environment_.unset("HTTPS_PROXY");
        environment_.unset("HTTP_PROXY");
        AppLogger::setMirrorsToConsole(false);
    }
    ~ModelRegistryTest() override {
        ModelRegistry::setRepoOverrides({});
        ModelRegistry::setRevisionOverrides({});
        AppLogger::setMirrorsToConsole(savedMirrors_);
    }

    tamsel::testing::ScopedEnvironment environment_;
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
};

TEST_F(ModelRegistryTest, BaseURLComesFromTheEnvironmentFirstVariableFirst) {
    EXPECT_EQ(ModelRegistry::baseURL(), "https://huggingface.co");
    environment_.set("MODEL_REGISTRY_URL", "https://mirror.example");
    EXPECT_EQ(ModelRegistry::baseURL(), "https://mirror.example");
    environment_.set("REGISTRY_URL", "https://first.example");
    EXPECT_EQ(ModelRegistry::baseURL(), "https://first.example");
    // Used verbatim: an empty value still counts.
    environment_.set("REGISTRY_URL", "");
    EXPECT_EQ(ModelRegistry::baseURL(), "");
}

TEST_F(ModelRegistryTest, ACustomBaseURLWinsOverTheEnvironment) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            environment_.set("REGISTRY_URL", "https://first.example");
            ModelRegistry::setBaseURL("http://127.0.0.1:8080");
            std::exit(ModelRegistry::baseURL() == "http://127.0.0.1:8080" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ModelRegistryTest, AddressForms) {
    EXPECT_EQ(ModelRegistry::resolveModel("Ravensk/silero-vad-coreml", "config.json", "main").string(),
              "https://huggingface.co/Ravensk/silero-vad-coreml/resolve/main/config.json");
    EXPECT_EQ(ModelRegistry::apiModels("Ravensk/ls-eend-coreml", "tree/main/optimized/ami").string(),
              "https://huggingface.co/api/models/Ravensk/ls-eend-coreml/tree/main/optimized/ami");
    EXPECT_EQ(ModelRegistry::apiDatasets("Ravensk/voices", "tree/main").string(),
              "https://huggingface.co/api/datasets/Ravensk/voices/tree/main");
    EXPECT_EQ(ModelRegistry::resolveDataset("Ravensk/voices", "af_heart.bin").string(),
              "https://huggingface.co/datasets/Ravensk/voices/resolve/main/af_heart.bin");
    EXPECT_EQ(ModelRegistry::resolveDatasetBase("Ravensk/voices"),
              "https://huggingface.co/datasets/Ravensk/voices/resolve/main");

    // Nothing is normalised.
    environment_.set("REGISTRY_URL", "https://mirror.example/");
    EXPECT_EQ(ModelRegistry::resolveModel("Ravensk/silero-vad-coreml", "config.json", "main").string(),
              "https://mirror.example//Ravensk/silero-vad-coreml/resolve/main/config.json");
}

TEST_F(ModelRegistryTest, RepositoryOverridesChangeModelAddressesOnly) {
    ModelRegistry::setRepoOverrides({{"Ravensk/silero-vad-coreml", "Mirror/vad"}});
    EXPECT_EQ(ModelRegistry::resolveModel("Ravensk/silero-vad-coreml", "config.json", "main").string(),
              "https://huggingface.co/Mirror/vad/resolve/main/config.json");
    EXPECT_EQ(ModelRegistry::apiModels("Ravensk/silero-vad-coreml", "tree/main").string(),
              "https://huggingface.co/api/models/Mirror/vad/tree/main");
    EXPECT_EQ(ModelRegistry::resolveDataset("Ravensk/silero-vad-coreml", "a.bin").string(),
              "https://huggingface.co/datasets/Ravensk/silero-vad-coreml/resolve/main/a.bin");
    EXPECT_EQ(ModelRegistry::apiDatasets("Ravensk/silero-vad-coreml", "tree/main").string(),
              "https://huggingface.co/api/datasets/Ravensk/silero-vad-coreml/tree/main");
}

TEST_F(ModelRegistryTest, ATextThatIsNoURLIsRefusedWithTheText) {
    environment_.set("REGISTRY_URL", "https://bad host");
    try {
        ModelRegistry::resolveModel("Ravensk/silero-vad-coreml", "config.json", "main");
        FAIL() << "no error";
    } catch (const ModelRegistry::Error& error) {
        EXPECT_EQ(error.url(), "https://bad host/Ravensk/silero-vad-coreml/resolve/main/config.json");
        EXPECT_EQ(
            error.description(),
            "Invalid URL construction: https://bad host/Ravensk/silero-vad-coreml/resolve/main/config.json");
    }
    EXPECT_THROW(ModelRegistry::apiModels("Ravensk/a", "tree/main"), ModelRegistry::Error);
    EXPECT_THROW(ModelRegistry::apiDatasets("Ravensk/a", "tree/main"), ModelRegistry::Error);
    EXPECT_THROW(ModelRegistry::resolveDataset("Ravensk/a", "x"), ModelRegistry::Error);
    EXPECT_EQ(ModelRegistry::resolveDatasetBase("Ravensk/a"),
              "https://bad host/datasets/Ravensk/a/resolve/main");
}

TEST_F(ModelRegistryTest, OverridesMatchWholeSegmentsLongestKeyFirst) {
    struct Case {
        Overrides overrides;
        std::string path;
        std::string mappedPath;     // through repository overrides
        std::string mappedRevision; // through the same map as revision overrides, default "main"
    };
    const Overrides lseend{{"Ravensk/ls-eend-coreml", "one"},
                           {"Ravensk/ls-eend-coreml/optimized/ami", "two"}};
    const Overrides kokoro{{"Ravensk/kokoro-82m-coreml", "pinned"}};
    const std::vector<Case> cases{
        {{}, "Ravensk/a", "Ravensk/a", "main"},
        {{{"Ravensk/a", "Mirror/b"}}, "Ravensk/a", "Mirror/b", "Mirror/b"},
        {{{"Ravensk/a", "Mirror/b"}}, "Ravensk/a/sub", "Mirror/b/sub", "Mirror/b"},
        {{{"Ravensk/a", "Mirror/b"}}, "Ravensk/ab", "Ravensk/ab", "main"},
        {lseend, "Ravensk/ls-eend-coreml/optimized/ami", "two", "two"},
        {lseend, "Ravensk/ls-eend-coreml/optimized/ch", "one/optimized/ch", "one"},
        {lseend, "Ravensk/ls-eend-coreml", "one", "one"},
        {kokoro, "Ravensk/kokoro-82m-coreml2", "Ravensk/kokoro-82m-coreml2", "main"},
        {kokoro, "Ravensk/kokoro-82m-coreml/ANE", "pinned/ANE", "pinned"},
        {{{"Ravensk/kokoro", "x"}}, "Ravensk/kokoro-82m-coreml", "Ravensk/kokoro-82m-coreml", "main"},
        {{{"ravensk/a", "x"}}, "Ravensk/a", "Ravensk/a", "main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ModelRegistry::setRepoOverrides(c.overrides);
        ModelRegistry::setRevisionOverrides(c.overrides);
        EXPECT_EQ(ModelRegistry::mapRepoPath(c.path), c.mappedPath);
        EXPECT_EQ(ModelRegistry::mapRevision(c.path, "main"), c.mappedRevision);
    }
    EXPECT_EQ(ModelRegistry::revisionOverrides(), (Overrides{{"ravensk/a", "x"}}));
}

TEST_F(ModelRegistryTest, ProxiesFromTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> https;
        std::optional<std::string> http;
        std::optional<ProxySettings> expected;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases{
        {"unset", std::nullopt, std::nullopt, std::nullopt, {}},
        {"https without a port",
         "http://proxy.example",
         "http://10.0.0.1:8080",
         ProxySettings{std::nullopt, ProxyServer{"10.0.0.1", 8080}},
         {"Invalid HTTPS proxy URL: http://proxy.example", "Configured HTTP proxy: 10.0.0.1:8080"}},
        {"both",
         "https://secure.example:443",
         "http://plain.example:3128/ignored",
         ProxySettings{ProxyServer{"secure.example", 443}, ProxyServer{"plain.example", 3128}},
         {"Configured HTTPS proxy: secure.example:443", "Configured HTTP proxy: plain.example:3128"}},
        {"both unusable",
         "not a url",
         "http://:8080",
         std::nullopt,
         {"Invalid HTTPS proxy URL: not a url", "Invalid HTTP proxy URL: http://:8080"}},
        {"no scheme",
         std::nullopt,
         "proxy.example:3128",
         std::nullopt,
         {"Invalid HTTP proxy URL: proxy.example:3128"}},
        {"port out of range",
         "http://proxy.example:70000",
         std::nullopt,
         std::nullopt,
         {"Invalid HTTPS proxy URL: http://proxy.example:70000"}},
        {"credentials",
         "http://user:secret@proxy.example",
         "http://user:secret@proxy.example:8080",
         ProxySettings{std::nullopt, ProxyServer{"proxy.example", 8080}},
         {"Invalid HTTPS proxy URL: http://proxy.example", "Configured HTTP proxy: proxy.example:8080"}},
        {"credentials that do not parse",
         "http://us er:p@ss@proxy.example:80",
         std::nullopt,
         std::nullopt,
         {"Invalid HTTPS proxy URL: http://proxy.example:80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamsel::testing::ScopedEnvironment environment;
        if (c.https)
            environment.set("https_proxy", *c.https);
        if (c.http)
            environment.set("http_proxy", *c.http);
        platform::LogCapture capture;
        EXPECT_EQ(ModelRegistry::configureProxySettings(), c.expected);
        std::vector<std::string> messages;
        for (const auto& entry : capture.entries()) {
            if (entry.category == "ModelRegistry")
                messages.push_back(entry.message);
        }
        EXPECT_EQ(messages, c.messages);
    }
}

TEST_F(ModelRegistryTest, UpperCaseProxyVariablesAreNotRead) {
    environment_.set("HTTPS_PROXY", "http://proxy.example:3128");
    environment_.set("HTTP_PROXY", "http://proxy.example:3128");
    EXPECT_EQ(ModelRegistry::configureProxySettings(), std::nullopt);
}

} // namespace

/*
 * Runs HFTreeLister against a loopback hub and checks which files it returns, which folders it
 * requests and what it logs. Simple cases publish files and let the hub build the listings; the
 * others replace a listing with a handwritten body, Link header or status. Oddities inside a
 * successful listing, such as unsafe paths or a looping cursor, cost a warning or a dropped entry
 * and keep the rest, whereas a failed or malformed page throws. The hub records requests and the
 * log capture records warnings for the whole test, so later checks in a test look at the last
 * entry.
 */
#include "Sonqua/Shared/Hub/HFTreeLister.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"

namespace {

using sonqua::DownloadError;
using sonqua::HFClient;
using sonqua::HFTreeLister;
using sonqua::RemoteFile;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::LoopbackRequest;
using tamsel::testing::testRepo;

class HFTreeListerTest : public tamsel::testing::HubTest {
protected:
    // Goes through the real session to the loopback hub, so paging, status handling and the
    // request log are all exercised. The folder is a path from the repository root, and an empty
    // one means the root itself.
    std::vector<RemoteFile> list(std::string_view folder, HFTreeLister::IncludeRule include = everything()) {
        return HFTreeLister::listTree(testRepo, "main", folder, include,
                                      HFTreeLister::fetch(HFClient::session()));
    }
    static HFTreeLister::IncludeRule everything() {
        return [](std::string_view, bool) { return true; };
    }
    std::vector<std::string> requestedTargets() const {
        std::vector<std::string> targets;
        for (const auto& request : hub_.requests())
            targets.push_back(request.target);
        return targets;
    }
    // Replaces the listing at `path` with `body` (and `link` as its "Link" header).
    void serveListing(const std::string& path, std::string body, std::string link = {}, int status = 200,
                      std::string type = "application/json") {
        // The handler runs after this function has returned, so it captures the body, link, status
        // and type by copy.
        hub_.always(path, [=](const LoopbackRequest&, LoopbackHubServer::Response& response) {
            response.status = status;
            response.setBody(body, type);
            // Removing the header first makes a listing without a link a final page, whatever the
            // response held before.
            response.removeHeader("Link");
            if (!link.empty())
                response.setHeader("Link", link);
        });
    }
    // Lists the folder and hands back the error's payload for closer checks. A wrong kind is
    // recorded as a failure but still returned, so a std::get on it afterwards would throw.
    // Exceptions other than DownloadError pass through.
    template <class Case> DownloadError::Case failure(std::string_view folder = {}) {
        try {
            list(folder);
        } catch (const DownloadError& error) {
            EXPECT_TRUE(error.is<Case>()) << error.what();
            return error.value();
        }
        // The fatal FAIL() needs a function that returns void, so the failure is only recorded
        // here and a dummy value satisfies the return type.
        ADD_FAILURE() << "no error";
        return DownloadError::InvalidResponse{};
    }
};

TEST_F(HFTreeListerTest, FoldersTheRuleAsksForAreListedInPlace) {
    hub_.addFile(testRepo, "config.json", "{}");
    hub_.addFile(testRepo, "Encoder.mlmodelc/coremldata.bin", "m");
    hub_.addFile(testRepo, "Encoder.mlmodelc/weights/weight.bin", "wwww");
    hub_.addFile(testRepo, "Other.mlmodelc/coremldata.bin", "m");
    hub_.addFile(testRepo, "vocab.json", "[]");

    // The rule sees full paths from the root, so the prefix also admits the nested
    // Encoder.mlmodelc/weights. Files pass because isFolder is false for them.
    const auto files = list("", [](std::string_view path, bool isFolder) {
        return !isFolder || std::string_view(path).starts_with("Encoder.mlmodelc");
    });
    // A folder's files appear where the folder stood in its parent's listing, and sizes are the
    // published byte counts, for example 4 for "wwww".
    EXPECT_EQ(files, (std::vector<RemoteFile>{{"Encoder.mlmodelc/coremldata.bin", 1},
                                              {"Encoder.mlmodelc/weights/weight.bin", 4},
                                              {"config.json", 2},
                                              {"vocab.json", 2}}));
    // Three requests for three folders: Other.mlmodelc was turned down by the rule, so its listing
    // is never fetched.
    EXPECT_EQ(requestedTargets(), (std::vector<std::string>{
                                      "/api/models/Ravensk/test-coreml/tree/main",
                                      "/api/models/Ravensk/test-coreml/tree/main/Encoder.mlmodelc",
                                      "/api/models/Ravensk/test-coreml/tree/main/Encoder.mlmodelc/weights"}));

    // Starting below the root still yields paths from the root, not paths relative to the folder.
    EXPECT_EQ(list("Encoder.mlmodelc/weights"),
              (std::vector<RemoteFile>{{"Encoder.mlmodelc/weights/weight.bin", 4}}));
    EXPECT_EQ(requestedTargets().back(),
              "/api/models/Ravensk/test-coreml/tree/main/Encoder.mlmodelc/weights");
}

TEST_F(HFTreeListerTest, PagesFollowTheirNextLinksInOrder) {
    for (int index = 0; index < 5; ++index)
        hub_.addFile(testRepo, fmt::format("f{}.bin", index), "x");
    // Five files at two a page make pages of 2, 2 and 1, hence the three requests expected below.
    hub_.setPageSize(2);
    const auto files = list("");
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files.front().path, "f0.bin");
    EXPECT_EQ(files.back().path, "f4.bin");
    EXPECT_EQ(hub_.requests().size(), 3u);
}

TEST_F(HFTreeListerTest, ARepeatingOrForeignCursorEndsTheListingWithAWarning) {
    const std::string root = LoopbackHubServer::treePath(testRepo);
    const std::string self = hub_.baseURL() + root;
    // The next link names the very page that carries it. Following it would never end, so the
    // lister has to remember the URLs it has asked for, the first one included.
    serveListing(root, R"([{"type":"file","path":"a.bin","size":1}])", "<" + self + ">; rel=\"next\"");
    EXPECT_EQ(list(""), (std::vector<RemoteFile>{{"a.bin", 1}}));
    EXPECT_EQ(warnings("HFTreeLister"), std::vector<std::string>{"Pagination cursor for repo root repeats " +
                                                                 self + "; stopping after 1 page(s)."});

    serveListing(root, R"([{"type":"file","path":"a.bin","size":1}])",
                 "<http://127.0.0.2:1/next>; rel=\"next\"");
    // The entries of the first page are kept even though its link is refused. The earlier warning
    // is still captured, which is why the next check takes the last one.
    EXPECT_EQ(list(""), (std::vector<RemoteFile>{{"a.bin", 1}}));
    EXPECT_EQ(warnings("HFTreeLister").back(),
              "Pagination link for repo root leaves the listing's server; stopping after 1 page(s).");
}

TEST_F(HFTreeListerTest, SizesThatAreNoIntegersBecomeMinusOne) {
    // A size given as a string, left out or fractional turns into -1 and the file is kept. An
    // entry without a string path, or whose type is neither file nor directory, is dropped: d, e
    // and the one with path 7.
    serveListing(
        LoopbackHubServer::treePath(testRepo),
        R"([{"type":"file","path":"a","size":"12"},{"type":"file","path":"b"},{"type":"file","path":"c","size":1.5},
                     {"type":"link","path":"d"},{"path":"e"},{"type":"file","path":7},{"type":"file","path":"f","size":3}])");
    EXPECT_EQ(list(""), (std::vector<RemoteFile>{{"a", -1}, {"b", -1}, {"c", -1}, {"f", 3}}));
}

TEST_F(HFTreeListerTest, HostileEntriesAreSkipped) {
    const std::string root = LoopbackHubServer::treePath(testRepo);
    serveListing(
        root,
        R"([{"type":"file","path":"../escape.bin","size":1},{"type":"file","path":"/etc/passwd","size":1},
                           {"type":"file","path":"a\\b","size":1},{"type":"file","path":"a//b","size":1},
                           {"type":"file","path":"./a","size":1},{"type":"file","path":"ok.bin","size":1},
                           {"type":"directory","path":"sub"}])");
    // A folder that lists itself (or its parent) is not entered again.
    serveListing(root + "/sub", R"([{"type":"directory","path":"sub"},{"type":"directory","path":"other"},
                                    {"type":"file","path":"sub/x.bin","size":2}])");
    EXPECT_EQ(list(""), (std::vector<RemoteFile>{{"ok.bin", 1}, {"sub/x.bin", 2}}));
    const auto lines = warnings("HFTreeLister");
    // Five unsafe paths in the root listing (parent step, absolute, backslash, empty component,
    // dot component) and two folders refused inside sub, namely sub itself and other. Index 5 is
    // thus the first refusal to enter.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines.front(), "Skipping unsafe path in the listing of repo root: ../escape.bin");
    EXPECT_EQ(lines[5], "Not entering sub: it is not inside sub");
    EXPECT_EQ(hub_.requests().size(), 2u);
}

TEST_F(HFTreeListerTest, AnEndlesslyNestingListingStopsAtTheDepthCap) {
    // Every folder holds one deeper folder, whatever is asked.
    for (int depth = 0; depth <= HFTreeLister::maximumDepth + 2; ++depth) {
        std::string path = "d";
        for (int level = 0; level < depth; ++level)
            path += "/d";
        // Each folder lists its only child: the root lists "d", "d" lists "d/d", and so on, the
        // parent being the path less its last two characters. Depth 0 is handled apart because "d"
        // has no such parent to cut out. The loop goes past maximumDepth, so the cap ends the walk
        // and not a folder without a listing.
        const std::string listed =
            depth == 0 ? LoopbackHubServer::treePath(testRepo)
                       : LoopbackHubServer::treePath(testRepo, "main", path.substr(0, path.size() - 2));
        serveListing(listed, fmt::format(R"([{{"type":"directory","path":"{}"}}])", path));
    }
    EXPECT_TRUE(list("").empty());
    // The root and maximumDepth levels below it are requested; the next folder is refused with the
    // single warning.
    EXPECT_EQ(hub_.requests().size(), static_cast<std::size_t>(HFTreeLister::maximumDepth + 1));
    EXPECT_EQ(warnings("HFTreeLister").size(), 1u);
}

TEST_F(HFTreeListerTest, FailedPagesThrowTheirKind) {
    const std::string root = LoopbackHubServer::treePath(testRepo);
    // Both 503 and 429 count as rate limiting, and the status decides although the body is a valid
    // empty listing. The message names the folder only when one was given.
    serveListing(root, "[]", {}, 503);
    const auto limited = failure<DownloadError::RateLimited>();
    EXPECT_EQ(std::get<DownloadError::RateLimited>(limited).message,
              "Rate limited while listing files (HTTP 503)");

    serveListing(root + "/sub", "[]", {}, 429);
    EXPECT_EQ(std::get<DownloadError::RateLimited>(failure<DownloadError::RateLimited>("sub")).message,
              "Rate limited while listing files in sub (HTTP 429)");

    serveListing(root, R"({"error":"Repository not found"})", {}, 404);
    failure<DownloadError::InvalidResponse>();

    // The same 404 is reported as a page when its body is HTML, so the caller gets a snippet
    // instead of a plain invalid response.
    serveListing(root, "<!DOCTYPE html><title>Not Found</title>", {}, 404, "text/html");
    const auto page = failure<DownloadError::HtmlErrorResponse>();
    EXPECT_TRUE(std::get<DownloadError::HtmlErrorResponse>(page).snippet.starts_with("<"));

    // Valid JSON with status 200 still fails when the array's elements are not objects.
    serveListing(root, "[1, 2]");
    failure<DownloadError::InvalidResponse>();
    serveListing(root, "not json");
    // Only some exception is required for text that does not parse; its type is left open.
    EXPECT_THROW(list(""), std::exception);
}

TEST_F(HFTreeListerTest, OfflineNothingIsRequested) {
    // Offline mode is a process-wide switch, and the HubTest destructor turns it off again for the
    // tests that follow.
    HFClient::setOfflineMode(true);
    const auto offline = failure<DownloadError::NetworkDisabled>();
    EXPECT_EQ(std::get<DownloadError::NetworkDisabled>(offline).operation,
              "listTree(/api/models/Ravensk/test-coreml/tree/main)");
    EXPECT_TRUE(hub_.requests().empty());
}

} // namespace

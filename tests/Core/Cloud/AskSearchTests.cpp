/*
 * Checks how a search query turns into JSON and back: optional fields that are absent leave no
 * key, and reading is strict about the types it knows.
 */
#include "Core/Cloud/AskSearch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/Model/DecodingError.h"

namespace tamsel {
namespace {

TEST(AskSearchTests, AbsentFieldsAreLeftOutAndReadAsNullOrMissing) {
    EXPECT_EQ(nlohmann::ordered_json(AskSearch{"budget"}).dump(), R"({"query":"budget"})");
    EXPECT_EQ(nlohmann::ordered_json(AskSearch{"budget", "2025-03-01", "2025-03-14", "Sync"}).dump(),
              R"({"query":"budget","after":"2025-03-01","before":"2025-03-14","title":"Sync"})");

    EXPECT_EQ(nlohmann::json::parse(R"({"query":"q","after":null,"title":"T","extra":1})").get<AskSearch>(),
              (AskSearch{"q", std::nullopt, std::nullopt, "T"}));
    // The query is required, and an optional field must hold text or null when its key is there.
    EXPECT_THROW(nlohmann::json::parse(R"({"after":"2025-03-01"})").get<AskSearch>(), DecodingError);
    EXPECT_THROW(nlohmann::json::parse(R"({"query":"q","before":5})").get<AskSearch>(), DecodingError);
}

} // namespace
} // namespace tamsel

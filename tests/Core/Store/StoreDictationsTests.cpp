/*
 * Exercises the dictation half of the store, that is word search, the list of recent entries,
 * refused and deleted rows, and the vocabulary list. Dictations get fixed times through at(), so
 * the order of results can be predicted and set apart from the order of insertion. Matching is
 * done through ids, while the other tests compare whole values or their raw text.
 */
#include <gtest/gtest.h>

#include "Core/Model/Ask.h"
#include "Core/Store/DatabaseError.h"
#include "Core/Store/Store.h"
#include "tests/Core/Store/StoreTestSupport.h"

namespace tamsel {
namespace {

using testing::at;
using testing::newDictation;

class StoreDictationsTests : public testing::StoreTest {
protected:
    // Keeps the order of the store's result, so the checks cover ranking by time as well. The
    // limit of 200 is far above what the tests insert.
    std::vector<platform::UUID> matching(const std::vector<std::string>& words,
                                         std::optional<platform::Date> since = std::nullopt) {
        std::vector<platform::UUID> ids;
        for (const Dictation& dictation : store_.dictations(words, 200, since)) {
            ids.push_back(dictation.id);
        }
        return ids;
    }
};

TEST_F(StoreDictationsTests, WordsMatchAsPrefixesOfTheRawOrCleanedText) {
    Dictation cleaned = newDictation("uh so the meeting notes", "Meeting notes for Friday", at(0));
    Dictation rawOnly = newDictation("just a meeting", std::nullopt, at(1));
    store_.insert(cleaned);
    store_.insert(rawOnly);

    using IDs = std::vector<platform::UUID>;
    // "friday" occurs only in the cleaned text and "uh" only in the raw one, so both must be
    // searchable.
    EXPECT_EQ(matching({"friday"}), (IDs{cleaned.id}));
    EXPECT_EQ(matching({"uh"}), (IDs{cleaned.id}));
    // All words are required: the second dictation has "meeting" but no "notes" and drops out.
    // "meet" finds "meeting" as a prefix.
    EXPECT_EQ(matching(Ask::keywords("meet notes")), (IDs{cleaned.id}));
    EXPECT_EQ(matching({"meeting"}), (IDs{rawOnly.id, cleaned.id}));
    // No words means no result, not every dictation.
    EXPECT_TRUE(matching({}).empty());
    EXPECT_EQ(matching({"meeting"}, at(1)), (IDs{rawOnly.id}));
    // Words that are not search words cannot act as operators of the index.
    EXPECT_EQ(matching({"friday\"", "NOT", "(notes"}), (IDs{cleaned.id}));
}

TEST_F(StoreDictationsTests, RecentDictationsAreNewestFirstFromTheGivenTime) {
    std::vector<Dictation> dictations;
    for (int index = 0; index < 4; ++index) {
        dictations.push_back(newDictation("text " + std::to_string(index), std::nullopt, at(index)));
        store_.insert(dictations.back());
    }
    EXPECT_EQ(store_.recentDictations(2, std::nullopt),
              (std::vector<Dictation>{dictations[3], dictations[2]}));
    // The given time itself is included: from 2 on, the entries at 3 and 2 come back.
    EXPECT_EQ(store_.recentDictations(10, at(2)), (std::vector<Dictation>{dictations[3], dictations[2]}));
}

TEST_F(StoreDictationsTests, RecentDictationsAreTheNewestWhateverOrderTheyWereStoredIn) {
    // Stored in this order, made at these times: the newest are not the last stored.
    std::vector<Dictation> dictations;
    for (int time : {5, 9, 1, 8, 2, 7, 0, 3}) {
        dictations.push_back(newDictation("made at " + std::to_string(time), std::nullopt, at(time)));
        store_.insert(dictations.back());
    }
    // Reduces the dictations to their texts, which name the time they were made.
    auto made = [](const std::vector<Dictation>& found) {
        std::vector<std::string> texts;
        for (const Dictation& dictation : found) {
            texts.push_back(dictation.rawText);
        }
        return texts;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(made(store_.recentDictations(3, std::nullopt)), (Texts{"made at 9", "made at 8", "made at 7"}));
    // 9, 8 and 7 all lie after 6, and the limit then drops the oldest of them. In the next check
    // the time bound cuts first, so fewer than the four allowed come back.
    EXPECT_EQ(made(store_.recentDictations(2, at(6))), (Texts{"made at 9", "made at 8"}));
    EXPECT_EQ(made(store_.recentDictations(4, at(8))), (Texts{"made at 9", "made at 8"}));
    EXPECT_EQ(store_.recentDictations(8, std::nullopt).size(), 8U);
    // A limit above the number stored returns what there is, ending with the oldest.
    EXPECT_EQ(made(store_.recentDictations(20, std::nullopt)).back(), "made at 0");
    EXPECT_TRUE(store_.recentDictations(0, std::nullopt).empty());
}

// An insert writes both the dictation and its search entry. A refused one, for a repeated id or a
// negative duration, must leave neither behind, so the index still counts one row.
TEST_F(StoreDictationsTests, RefusedDictationsLeaveNothingAndDeletedOnesAreNotFound) {
    Dictation dictation = newDictation("original words");
    store_.insert(dictation);
    Dictation sameID = newDictation("other words");
    sameID.id = dictation.id;
    EXPECT_THROW(store_.insert(sameID), DatabaseError);
    Dictation negative = newDictation("negative words");
    negative.pasteMs = -1;
    EXPECT_THROW(store_.insert(negative), DatabaseError);
    EXPECT_EQ(store_.recentDictations(10, std::nullopt), std::vector<Dictation>{dictation});
    EXPECT_EQ(count("search_index"), 1);

    store_.deleteDictation(dictation.id);
    // Deleting an id that is already gone is accepted silently.
    store_.deleteDictation(dictation.id);
    EXPECT_TRUE(store_.search("original").empty());
    EXPECT_EQ(count("dictation"), 0);
}

// Terms are compared byte by byte, so capitals sort before small letters: "Banana", "Zebra",
// "apple".
TEST_F(StoreDictationsTests, VocabularyKeepsDuplicatesAndSortsByBytes) {
    VocabularyEntry zebra = store_.insertVocabularyEntry("Zebra", std::nullopt);
    VocabularyEntry apple = store_.insertVocabularyEntry("apple", " ap pull ");
    VocabularyEntry banana = store_.insertVocabularyEntry("Banana", std::nullopt);
    VocabularyEntry again = store_.insertVocabularyEntry("Banana", std::nullopt);
    // The spoken form is kept exactly as given, including the spaces around it.
    EXPECT_EQ(apple.spoken, " ap pull ");
    EXPECT_NE(banana.id, again.id);

    auto entries = store_.vocabulary();
    ASSERT_EQ(entries.size(), 4u);
    // Only the terms of the two equal entries are checked, as their order among themselves is not
    // fixed here.
    EXPECT_EQ(entries[0].term, "Banana");
    EXPECT_EQ(entries[1].term, "Banana");
    EXPECT_EQ(entries[2], zebra);
    EXPECT_EQ(entries[3], apple);

    // Deletion goes by id, so the other entry with the same term survives. An unknown id changes
    // nothing.
    store_.deleteVocabularyEntry(again.id);
    store_.deleteVocabularyEntry(platform::UUID::random());
    EXPECT_EQ(store_.vocabulary(), (std::vector<VocabularyEntry>{banana, zebra, apple}));
}

} // namespace
} // namespace tamsel

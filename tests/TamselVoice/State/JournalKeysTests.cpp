/*
 * Checks what the keyboard does on a journal page: arrows move a highlight, and open, remove, copy
 * and cancel act on it. JournalKeys keeps the highlight in state_.listSelection and the opened
 * item in state_.selection, so the tests set up and read the shared state rather than the object.
 * Removal goes through a callback that the fixture records, and copying goes to a fake pasteboard
 * installed for the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Testing/FakeDeliveryServices.h"
#include "TamselVoice/State/Lists/JournalKeys.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

// The installed pasteboard is process-wide, so the destructor takes it out again; otherwise later
// tests would still write to this fixture's fake.
class JournalKeysTest : public AppStateTest {
protected:
    JournalKeysTest() { platform::Pasteboard::install(pasteboard_); }
    ~JournalKeysTest() override { platform::Pasteboard::install(nullptr); }

    // The callback only notes the item, which lets a test tell a request to delete from a
    // deletion. It captures this, so the returned object must not outlive the fixture.
    JournalKeys keys(std::vector<WindowSelection> items) {
        return JournalKeys(state_, std::move(items),
                           [this](const WindowSelection& item) { asked_.push_back(item); });
    }

    std::shared_ptr<platform::FakePasteboard> pasteboard_ = std::make_shared<platform::FakePasteboard>();
    std::vector<WindowSelection> asked_;
};

const WindowSelection journalFirstRow = WindowSelection::meeting(platform::UUID::random());
const WindowSelection journalSecondRow = WindowSelection::event("evt-1");
const WindowSelection journalThirdRow = WindowSelection::meeting(platform::UUID::random());

TEST_F(JournalKeysTest, ArrowsMoveTheHighlightWithinThePageWithoutWrapping) {
    // An empty page has nothing to highlight, so the arrow leaves the highlight unset.
    keys({}).move(JournalKeys::Direction::down);
    EXPECT_EQ(state_.listSelection.get(), std::nullopt);

    JournalKeys page = keys({journalFirstRow, journalSecondRow, journalThirdRow});
    // With no highlight yet, up starts at the first row just as down would; a second up stays
    // there.
    page.move(JournalKeys::Direction::up);
    EXPECT_EQ(state_.listSelection.get(), journalFirstRow);
    page.move(JournalKeys::Direction::up);
    EXPECT_EQ(state_.listSelection.get(), journalFirstRow);
    // Three presses for two remaining rows: second, third, then held at the third.
    page.move(JournalKeys::Direction::down);
    page.move(JournalKeys::Direction::down);
    page.move(JournalKeys::Direction::down);
    EXPECT_EQ(state_.listSelection.get(), journalThirdRow);
    // Moving the highlight never opens a row.
    EXPECT_EQ(state_.selection.get(), std::nullopt);

    // A highlight from another page: the next arrow starts at the top.
    state_.listSelection.set(WindowSelection::event("elsewhere"));
    page.move(JournalKeys::Direction::down);
    EXPECT_EQ(state_.listSelection.get(), journalFirstRow);
}

TEST_F(JournalKeysTest, ReturnAndDeleteActOnlyOnAHighlightOfThisPage) {
    JournalKeys page = keys({journalFirstRow, journalSecondRow});
    // A highlight left by another page is still set in the shared state, so each action must first
    // look for it among this page's own rows.
    state_.listSelection.set(WindowSelection::event("elsewhere"));
    page.open();
    page.remove();
    EXPECT_EQ(state_.selection.get(), std::nullopt);
    EXPECT_TRUE(asked_.empty());

    state_.listSelection.set(journalSecondRow);
    page.remove();
    EXPECT_EQ(asked_, std::vector{journalSecondRow});
    page.open();
    EXPECT_EQ(state_.selection.get(), journalSecondRow);

    // Cancel closes the opened item, and a second cancel with nothing open does no harm.
    page.cancel();
    EXPECT_EQ(state_.selection.get(), std::nullopt);
    page.cancel();
    EXPECT_EQ(state_.selection.get(), std::nullopt);
}

TEST_F(JournalKeysTest, CopyWritesAHighlightedDictationsTextAndNothingForOtherRows) {
    Dictation cleaned;
    cleaned.id = platform::UUID::random();
    cleaned.rawText = "um raw words";
    cleaned.cleanText = "Raw words.";
    // Has no clean text, so copying has to fall back to the raw words.
    Dictation undelivered;
    undelivered.id = platform::UUID::random();
    undelivered.rawText = "only raw";
    state_.dictations.set({cleaned, undelivered});
    const WindowSelection cleanedRow = WindowSelection::dictation(cleaned.id);
    const WindowSelection undeliveredRow = WindowSelection::dictation(undelivered.id);
    // A row still listed on the page whose dictation is no longer in state_.dictations.
    const WindowSelection goneRow = WindowSelection::dictation(platform::UUID::random());
    JournalKeys page = keys({cleanedRow, undeliveredRow, goneRow, journalFirstRow});

    struct CopyCase {
        std::optional<WindowSelection> highlight;
        std::optional<std::string> copied;
    };
    const std::vector<CopyCase> cases{
        {cleanedRow, "Raw words."},      {undeliveredRow, "only raw"}, {goneRow, std::nullopt},
        {journalFirstRow, std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const CopyCase& item : cases) {
        // Refilled before each case, so a copy that does nothing is seen to leave the image in
        // place, and one that works is seen to replace it rather than add to it.
        pasteboard_->write({platform::PasteboardItem{{{"image/png", "before"}}}});
        state_.listSelection.set(item.highlight);
        EXPECT_EQ(page.copy(), item.copied.has_value());
        const std::vector<platform::PasteboardItem> expected =
            item.copied
                ? std::vector{platform::PasteboardItem{{{platform::Pasteboard::plainTextType, *item.copied}}}}
                : std::vector{platform::PasteboardItem{{{"image/png", "before"}}}};
        EXPECT_EQ(pasteboard_->items(), expected);
    }
}

} // namespace
} // namespace tamsel::app::testing

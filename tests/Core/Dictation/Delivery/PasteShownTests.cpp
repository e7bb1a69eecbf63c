#include "Core/Dictation/Delivery/PasteShown.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel {
namespace {

struct ShownCase {
    std::string before;
    std::string now;
    std::string words;
    bool shown;
    // The cursor stands further into the field than before.
    bool cursorAdvanced = false;
};

TEST(PasteShownTests, TheFieldShowsThePasteWhenItEndsWithTheWordsAndItChangedOrItsCursorMovedOn) {
    const std::string longWords =
        "Ship the harbour plans today, then the crane schedule and the berth list for "
        "Thursday, and send the pilots their tide tables before noon.";
    std::string repeated;
    while (repeated.size() < 200) {
        repeated += " Hello world.";
    }
    const ShownCase cases[] = {
        {"Hello there", "Hello there ship it", " ship it", true},
        {"", "Ship it", "Ship it", true},
        // Unchanged: the paste has not landed, even when the field already ended with the same words.
        {"Hello there", "Hello there", " there", false},
        {"Ship it", "Ship it", "Ship it", false},
        // Changed by something else (the earlier clipboard, or the page itself).
        {"Hello there", "Hello theremy precious clipboard", " ship it", false},
        {"Hello there", "Hello", " ship it", false},
        // A read holds only the field's last characters: the words' tail is enough.
        {"", longWords.substr(40), longWords, true},
        {"", "the berth list", longWords, false},
        // A single-line field drops the words' line breaks.
        {"", "First lineSecond line", "First line\nSecond line", true},
        {"Notes:\n", "Notes:\nFirst line\r\nSecond line", "First line\nSecond line", true},
        // The same words said again and again: a read's last characters stay, the cursor moves on.
        {repeated, repeated, " Hello world.", true, true},
        {repeated, repeated, " Hello world.", false, false},
        {"Hello there", "Hello there", " ship it", false, true},
    };
    for (const ShownCase& item : cases) {
        EXPECT_EQ(pasteShown(item.before, item.now, item.words, item.cursorAdvanced), item.shown)
            << "before «" << item.before << "» now «" << item.now << "» words «" << item.words << "»";
    }
}

TEST(PasteShownTests, TypedTextIsWholeOnlyWithEveryCharacterBeforeTheCursor) {
    const std::string longBefore(190, 'x');
    const ShownCase cases[] = {
        {"", "Order 48 blue folders", "Order 48 blue folders", true},
        {"Notes: ", "Notes: Order 48 blue folders", "Order 48 blue folders", true},
        // The first keys went before the window had the keyboard.
        {"", "er 48 blue folders", "Order 48 blue folders", false},
        {"Notes: ", "Notes: er 48 blue folders", "Order 48 blue folders", false},
        // Still typing, or the last keys lost.
        {"", "Order 48 blue", "Order 48 blue folders", false},
        // A read holds the last 200 characters: whole where those are the expected ones.
        {longBefore, longBefore.substr(3) + "Order 48 blue", "Order 48 blue", true},
        {longBefore, longBefore + "er 48 blue", "Order 48 blue", false},
        // A single-line field drops the words' line breaks.
        {"", "First lineSecond line", "First line\nSecond line", true},
    };
    for (const ShownCase& item : cases) {
        EXPECT_EQ(wholeTextShown(item.before, item.now, item.words, 200), item.shown)
            << "before «" << item.before << "» now «" << item.now << "» words «" << item.words << "»";
    }
}

} // namespace
} // namespace tamsel

/*
 * Builds fake accessibility trees and checks which text DestinationReader::windowText gathers from
 * them. The walk starts at the focused field, takes its text up to the cursor and goes backwards
 * through what precedes it, while the result reads in document order. ChatWindow supplies the
 * common tree, and tests add elements or move the focus before they read. The later tests drive
 * the walk into its limits on text length, element count and time.
 */
#include "Core/Dictation/Destination/DestinationReader.h"

#include <gtest/gtest.h>

#include "Platform/Text/Utf16.h"
#include "tests/Core/Dictation/Destination/DestinationReaderTestServices.h"

namespace tamsel {
namespace {

using platform::AccessibleRole;
using platform::FakeAccessibleElement;

// Counts up from 52001 for the whole process, so no two fake applications made here share a pid.
std::int64_t nextWindowTextPid() {
    static std::int64_t pid = 52000;
    return ++pid;
}

std::shared_ptr<FakeAccessibleElement> label(const std::string& text) {
    auto element = FakeAccessibleElement::make(AccessibleRole::staticText);
    element->text = text;
    return element;
}

// A chat window: earlier messages above the focused box, some of them in a group.
struct ChatWindow {
    testing::ReaderFakes fakes;
    std::shared_ptr<FakeAccessibleElement> application;
    std::shared_ptr<FakeAccessibleElement> window;
    std::shared_ptr<FakeAccessibleElement> field;

    explicit ChatWindow(const std::string& bundleID = "com.tinyspeck.slackmacgap") {
        application = fakes.frontmost(bundleID, nextWindowTextPid());
        window = application->add(FakeAccessibleElement::make(AccessibleRole::window));
        // The outer blanks and the newline are trimmed from the result.
        window->add(label("  Earlier message \n"));
        // A label without a letter or digit adds no line.
        window->add(label("!!! ..."));
        auto group = window->add(FakeAccessibleElement::make(AccessibleRole::other));
        group->add(label("Second"));
        group->add(label("Third"));
        auto password = group->add(FakeAccessibleElement::make(AccessibleRole::secureTextField));
        // This text must not turn up in a result, although it stands before the field.
        password->text = "hunter2";
        // The cursor stands at 10, just after "Draft text", so " and more" is not read.
        field = window->add(testing::focusedField(*application, "Draft text and more", 10));
        window->add(label("After the field"));
    }
};

TEST(WindowTextTests, CollectsTheTextBeforeTheCursorInDocumentOrder) {
    ChatWindow chat;
    EXPECT_EQ(DestinationReader::windowText(std::nullopt, chat.fakes.services()),
              "Earlier message\nSecond\nThird\nDraft text");
}

TEST(WindowTextTests, AnElementItsParentDoesNotListReadsNoSiblings) {
    testing::ReaderFakes fakes;
    auto application = fakes.frontmost("com.apple.Notes", nextWindowTextPid());
    auto window = application->add(FakeAccessibleElement::make(AccessibleRole::window));
    window->add(label("Listed"));
    // The field knows its parent, but the window's list of children lacks it. Without a position
    // among the siblings there is no telling what comes before, so "Listed" is left out.
    window->adoptUnlisted(testing::focusedField(*application, "Typing", 6));
    EXPECT_EQ(DestinationReader::windowText(std::nullopt, fakes.services()), "Typing");
}

TEST(WindowTextTests, PasswordsAndSecureInputGiveNoText) {
    {
        ChatWindow chat;
        auto password = FakeAccessibleElement::make(AccessibleRole::secureTextField);
        password->text = "hunter2";
        password->selection = platform::AccessibleTextRange{7, 0};
        chat.window->add(password);
        // Moves the focus from the chat field to the password field; the messages before it are
        // then withheld too.
        chat.application->focus = password;
        EXPECT_EQ(DestinationReader::windowText(std::nullopt, chat.fakes.services()), std::nullopt);
    }
    for (const std::string manager : {"org.keepassxc.keepassxc", "KeePassXC", "1password"}) {
        ChatWindow chat(manager);
        EXPECT_EQ(DestinationReader::windowText(std::nullopt, chat.fakes.services()), std::nullopt)
            << manager;
    }
    // Here the application is an ordinary browser, and the host passed in is what makes the result
    // nullopt.
    for (const std::string host : {"vault.bitwarden.com", "www.my.1password.com", "password-manager"}) {
        ChatWindow chat("firefox");
        EXPECT_EQ(DestinationReader::windowText(host, chat.fakes.services()), std::nullopt) << host;
    }
    ChatWindow chat;
    chat.fakes.secureInput->set(true, 1);
    EXPECT_EQ(DestinationReader::windowText(std::nullopt, chat.fakes.services()), std::nullopt);
    // Secure input is switched off again so that the missing focus alone accounts for the next
    // nullopt.
    chat.fakes.secureInput->set(false, std::nullopt);
    chat.application->focus = nullptr;
    EXPECT_EQ(DestinationReader::windowText(std::nullopt, chat.fakes.services()), std::nullopt);
}

TEST(WindowTextTests, StopsAtTheTextLimit) {
    ChatWindow chat;
    chat.field->text = std::string(1990, 'x');
    chat.field->selection = platform::AccessibleTextRange{1990, 0};
    const auto text = DestinationReader::windowText(std::nullopt, chat.fakes.services());
    // 1990 units, a newline and "Third" make 1996; one more newline leaves three units, which take
    // "ond" from the end of "Second".
    ASSERT_TRUE(text);
    // The field's 1990 units leave room for one label and the end of the next.
    EXPECT_EQ(*text, "ond\nThird\n" + std::string(1990, 'x'));
    EXPECT_LE(platform::utf16Length(*text), 2000u);
}

TEST(WindowTextTests, StopsAfterFifteenHundredElements) {
    ChatWindow chat;
    auto crowd = FakeAccessibleElement::make(AccessibleRole::other);
    // The first child of the crowd is the last one a backward walk would reach.
    auto far = crowd->add(label("Far away"));
    for (int index = 0; index < 1600; ++index) {
        // These labels give no text, so the element count has to stop the walk, not the text
        // limit.
        crowd->add(label("..."));
    }
    chat.window->add(crowd);
    // The crowd stands between the field and what is before it.
    chat.application->focus = chat.window->add(testing::focusedField(*chat.application, "Typing", 6));
    EXPECT_EQ(DestinationReader::windowText(std::nullopt, chat.fakes.services()), "Typing");
    // Zero requests show that the walk ended before this label, not that its text was read and
    // dropped.
    EXPECT_EQ(far->requests, 0);
}

TEST(WindowTextTests, StopsAtTheDeadline) {
    ChatWindow chat;
    auto earlier = FakeAccessibleElement::make(AccessibleRole::other);
    for (int index = 0; index < 100; ++index) {
        auto item = earlier->add(label("message " + std::to_string(index)));
        // Each request to the label moves the fake clock on by 5 ms, so the test needs no real
        // waiting.
        item->clock = chat.fakes.clock.get();
        item->requestCost = std::chrono::milliseconds(5);
    }
    chat.window->add(earlier);
    chat.application->focus = chat.window->add(testing::focusedField(*chat.application, "Typing", 6));
    const auto text = DestinationReader::windowText(std::nullopt, chat.fakes.services());
    ASSERT_TRUE(text);
    // Each label costs two requests of 5 ms: the walk reads eight of them within its 80 ms.
    EXPECT_EQ(*text, "message 92\nmessage 93\nmessage 94\nmessage 95\nmessage 96\nmessage 97\nmessage "
                     "98\nmessage 99\nTyping");
}

} // namespace
} // namespace tamsel

// The stored shortcuts as a desktop that owns the bindings is asked for them.
#include <gtest/gtest.h>

#include "Core/Dictation/Shortcuts/ShortcutBindings.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Input/EventFlags.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

namespace flags = platform::EventFlags;

// A fresh directory has nothing stored, so the first list is made of the slots' defaults, hold
// before toggle. The last field is true for the lone Right Ctrl and false for the key with
// modifiers.
TEST(ShortcutBindingsTest, EachSlotThatIsOnIsOneBinding) {
    testing::TemporaryDirectory directory;
    platform::UserDefaults defaults(directory.path() / "defaults.json");
    const std::uint64_t ctrlAlt = flags::control | flags::option;
    EXPECT_EQ(Shortcuts::bindings(defaults),
              (std::vector<platform::ShortcutBinding>{
                  {"hold", "Hold to talk", {testing::keys::rightCtrl, 0}, true},
                  {"toggle", "Toggle", {testing::keys::space, ctrlAlt}, false},
              }));
    // A returned nullopt means the change was accepted; a refusal would come back as text.
    ASSERT_EQ(Shortcuts::set(std::nullopt, Shortcuts::Slot::hold, defaults), std::nullopt);
    const std::vector<platform::ShortcutBinding> bindings = Shortcuts::bindings(defaults);
    // Asserted rather than expected, because front() on an empty vector is undefined.
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings.front().id, "toggle");
}

} // namespace
} // namespace tamsel

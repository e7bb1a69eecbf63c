// The global shortcut tap's per-event work on a typing mix: Hotkey::handle for each key event, beside
// what libxkbcommon does for the same keys (xkb_state_update_key, and the keysym lookup on presses).
#include <benchmark/benchmark.h>
#include <xkbcommon/xkbcommon.h>

#include <filesystem>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Platform/Input/KeyboardTracker.h"
#include "Platform/Input/VirtualKeyCodes.h"
#include "Platform/Testing/FakeInputServices.h"
#include "Platform/Testing/FakeKeyTap.h"

namespace tamsel {
namespace {

// One physical key going down or up, by evdev code.
struct PhysicalKey {
    // The raw evdev code; xkbTyping adds 8 to turn it into an XKB keycode.
    int evdev;
    bool down;
};

constexpr int evdevLeftShift = 42;
constexpr int evdevRightCtrl = 97;
constexpr int evdevLeftCtrl = 29;
constexpr int evdevLeftAlt = 56;
constexpr int evdevSpace = 57;
constexpr int evdevBackspace = 14;
constexpr int evdevDot = 52;
// Evdev codes of a to z.
constexpr std::array<int, 26> evdevLetters{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

void strike(std::vector<PhysicalKey>& keys, int evdev) {
    keys.push_back({evdev, true});
    keys.push_back({evdev, false});
}

// Prose typed with Shift for capitals, a correction now and then, a hold of right Ctrl every 200
// characters and the toggle chord every 500.
std::vector<PhysicalKey> typingMix() {
    // Only letters, spaces and full stops may appear here: any other character falls through to
    // the last branch below and indexes evdevLetters out of range.
    constexpr std::string_view prose =
        "The quick brown fox jumps over the lazy dog. Pack my box with five dozen "
        "liquor jugs. How vexingly quick daft zebras jump. ";
    std::vector<PhysicalKey> keys;
    for (int round = 0; round < 20; ++round) {
        for (std::size_t index = 0; index < prose.size(); ++index) {
            const char c = prose[index];
            // The position counts on across rounds. The prose has 123 characters, so 20 rounds
            // give 2,460 positions: 13 holds of right Ctrl, 5 chords and 26 corrections. Position
            // 0 triggers all three before the first letter.
            const std::size_t typed = round * prose.size() + index;
            if (typed % 200 == 0) {
                keys.push_back({evdevRightCtrl, true});
                keys.push_back({evdevRightCtrl, false});
            }
            if (typed % 500 == 0) {
                // Both modifiers go down before Space and come up after it, so the Space press
                // arrives with the whole chord held and nothing stays down for the next character.
                keys.push_back({evdevLeftCtrl, true});
                keys.push_back({evdevLeftAlt, true});
                strike(keys, evdevSpace);
                keys.push_back({evdevLeftAlt, false});
                keys.push_back({evdevLeftCtrl, false});
            }
            if (typed % 97 == 0) {
                strike(keys, evdevBackspace);
            }
            if (c == ' ') {
                strike(keys, evdevSpace);
            } else if (c == '.') {
                strike(keys, evdevDot);
            } else if (c >= 'A' && c <= 'Z') {
                // A capital makes four events instead of two. 'T' is index 19, evdev code 20,
                // pressed and released while Shift is down.
                keys.push_back({evdevLeftShift, true});
                strike(keys, evdevLetters[static_cast<std::size_t>(c - 'A')]);
                keys.push_back({evdevLeftShift, false});
            } else {
                strike(keys, evdevLetters[static_cast<std::size_t>(c - 'a')]);
            }
        }
    }
    return keys;
}

void BM_HotkeyHandle(benchmark::State& state) {
    // The process id in the name keeps benchmark processes running at the same time out of each
    // other's defaults.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hotkey-bench-" + std::to_string(::getpid()));
    platform::UserDefaults defaults(folder / "defaults.json");
    auto tap = std::make_shared<platform::FakeKeyTap>();
    Hotkey hotkey(tap, std::make_shared<platform::FakeAccessibilityTrust>(), defaults);
    // The controller's side, reading the gestures as they come.
    std::jthread reader([&hotkey](std::stop_token stop) {
        // The gestures are dropped; taking them is all that matters here. The loop ends when
        // next() yields nothing, which the join below relies on after the stop request.
        while (hotkey.events().next(stop)) {
        }
    });
    std::vector<platform::KeyboardTracker::Update> events;
    platform::KeyboardTracker keyboard;
    for (const PhysicalKey& key : typingMix()) {
        // The mapping is dereferenced without a check, so a key added to typingMix() must have a
        // virtual key code.
        const std::int64_t code = *platform::VirtualKeyCodes::fromEvdev(key.evdev);
        events.push_back(key.down ? keyboard.press(code) : keyboard.release(code));
    }
    // The updates were computed above, so the loop times handle() without the tracker. The mix
    // ends with every key released, so each pass starts with nothing held.
    for (auto _ : state) {
        for (const auto& event : events) {
            benchmark::DoNotOptimize(hotkey.handle(event.type, event.event));
        }
    }
    // Counts key events, not passes, so the rate compares directly with the xkbcommon benchmarks,
    // which count the same keys.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(events.size()));
    reader.request_stop();
    reader.join();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HotkeyHandle);

// The same keys through an xkbcommon state of the US layout: the update alone, or with the keysym of
// each press looked up.
void xkbTyping(benchmark::State& state, bool lookUpKeysyms) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    // One check covers both failures: without a context the keymap stays null too, and
    // xkb_context_unref accepts null.
    if (!keymap) {
        state.SkipWithError("no XKB keymap for the US layout (is xkb-data installed?)");
        xkb_context_unref(context);
        return;
    }
    xkb_state* xkb = xkb_state_new(keymap);
    const std::vector<PhysicalKey> keys = typingMix();
    for (auto _ : state) {
        for (const PhysicalKey& key : keys) {
            // XKB keycodes are evdev codes plus 8, so the letter a, evdev 30, becomes 38.
            const auto keycode = static_cast<xkb_keycode_t>(key.evdev + 8);
            // The keysym is read before the key's own press is applied, so it reflects the
            // modifiers already held: with Shift down, the t key gives T.
            if (lookUpKeysyms && key.down) {
                benchmark::DoNotOptimize(xkb_state_key_get_one_sym(xkb, keycode));
            }
            // Releases are fed in as well, otherwise Shift, Ctrl and Alt would stay active for the
            // keys that follow.
            benchmark::DoNotOptimize(
                xkb_state_update_key(xkb, keycode, key.down ? XKB_KEY_DOWN : XKB_KEY_UP));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
    xkb_state_unref(xkb);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

void BM_XkbStateUpdateKey(benchmark::State& state) {
    xkbTyping(state, false);
}
BENCHMARK(BM_XkbStateUpdateKey);

// The difference from BM_XkbStateUpdateKey is the cost of the keysym lookups.
void BM_XkbStateUpdateKeyAndKeysym(benchmark::State& state) {
    xkbTyping(state, true);
}
BENCHMARK(BM_XkbStateUpdateKeyAndKeysym);

} // namespace
} // namespace tamsel

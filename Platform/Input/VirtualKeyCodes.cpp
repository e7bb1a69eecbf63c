/*
 * Translates between Linux evdev codes and the app's key codes in both directions. One list of
 * pairs is expanded on first use into two lookup arrays, which are constant from then on, so each
 * call is a bounds check and an index. Codes missing from the list map to 256 plus the evdev code,
 * and toEvdev undoes exactly what fromEvdev can produce.
 */
#include "Platform/Input/VirtualKeyCodes.h"

#include <array>
#include <utility>

namespace platform::VirtualKeyCodes {
namespace {

// Evdev code and virtual key code of every key with an ANSI position.
constexpr std::array<std::pair<int, std::int64_t>, 109> ansiPositions{{
    {1, escape},
    {2, 18},
    {3, 19},
    {4, 20},
    {5, 21},
    {6, 23},
    {7, 22},
    {8, 26},
    {9, 28},
    {10, 25},
    {11, 29},
    {12, 27},
    {13, 24},
    {14, 51},
    {15, 48},
    {16, 12},
    {17, 13},
    {18, 14},
    {19, 15},
    {20, 17},
    {21, 16},
    {22, 32},
    {23, 34},
    {24, 31},
    {25, 35},
    {26, 33},
    {27, 30},
    {28, 36},
    {29, leftControl},
    {30, 0},
    {31, 1},
    {32, 2},
    {33, 3},
    {34, 5},
    {35, 4},
    {36, 38},
    {37, 40},
    {38, 37},
    {39, 41},
    {40, 39},
    {41, 50},
    {42, leftShift},
    {43, 42},
    {44, 6},
    {45, 7},
    {46, 8},
    {47, 9},
    {48, 11},
    {49, 45},
    {50, 46},
    {51, 43},
    {52, 47},
    {53, 44},
    {54, rightShift},
    {55, 67},
    {56, leftOption},
    {57, space},
    {58, capsLock},
    {59, 122},
    {60, 120},
    {61, 99},
    {62, 118},
    {63, 96},
    {64, 97},
    {65, 98},
    {66, 100},
    {67, 101},
    {68, 109},
    {69, 71},
    {71, 89},
    {72, 91},
    {73, 92},
    {74, 78},
    {75, 86},
    {76, 87},
    {77, 88},
    {78, 69},
    {79, 83},
    {80, 84},
    {81, 85},
    {82, 82},
    {83, 65},
    {87, 103},
    {88, 111},
    {96, 76},
    {97, rightControl},
    {98, 75},
    {100, rightOption},
    {102, 115},
    {103, 126},
    {104, 116},
    {105, 123},
    {106, 124},
    {107, 119},
    {108, 125},
    {109, 121},
    {110, 114},
    {111, 117},
    {117, 81},
    {125, leftCommand},
    {126, rightCommand},
    {183, 105},
    {184, 107},
    {185, 113},
    {186, 106},
    {187, 64},
    {188, 79},
    {189, 80},
    {190, 90},
}};

// The arrays are indexed by evdev code and by key code below 256. A listed pair must stay inside
// both ranges, as the constructor does not check.
struct Tables {
    std::array<std::int64_t, evdevCodeCount> fromEvdev{};
    std::array<int, firstUnpositioned> toEvdev{};

    Tables() {
        // Gives every code its unpositioned value first, such as 84 to 340; the listed pairs then
        // overwrite theirs.
        for (int code = 0; code < evdevCodeCount; ++code) {
            fromEvdev[static_cast<std::size_t>(code)] = firstUnpositioned + code;
        }
        // 0 is a real evdev index, so -1 marks the key codes that no evdev key produces, such as
        // 10 or fn.
        toEvdev.fill(-1);
        // The size of ansiPositions must equal its number of rows: spare elements would be {0, 0}
        // pairs and, coming last, would turn key code 0 from evdev 30 to evdev 0. For the same
        // reason no key code may be listed twice.
        for (const auto& [evdev, keyCode] : ansiPositions) {
            fromEvdev[static_cast<std::size_t>(evdev)] = keyCode;
            toEvdev[static_cast<std::size_t>(keyCode)] = evdev;
        }
    }
};

const Tables& tables() {
    static const Tables built;
    return built;
}

} // namespace

std::optional<std::int64_t> fromEvdev(int evdevCode) {
    if (evdevCode < 0 || evdevCode >= evdevCodeCount) {
        return std::nullopt;
    }
    return tables().fromEvdev[static_cast<std::size_t>(evdevCode)];
}

std::optional<int> toEvdev(std::int64_t keyCode) {
    if (keyCode >= 0 && keyCode < firstUnpositioned) {
        const int evdev = tables().toEvdev[static_cast<std::size_t>(keyCode)];
        return evdev >= 0 ? std::optional<int>(evdev) : std::nullopt;
    }
    // Unpositioned codes are accepted only if fromEvdev gives them back. 340 yields 84, but 286 is
    // refused: it would be evdev 30, whose key code is 0.
    if (keyCode < firstUnpositioned + evdevCodeCount && keyCode >= firstUnpositioned) {
        const int evdev = static_cast<int>(keyCode - firstUnpositioned);
        // A key with an ANSI position never reports the unpositioned code.
        if (tables().fromEvdev[static_cast<std::size_t>(evdev)] == keyCode) {
            return evdev;
        }
    }
    return std::nullopt;
}

} // namespace platform::VirtualKeyCodes

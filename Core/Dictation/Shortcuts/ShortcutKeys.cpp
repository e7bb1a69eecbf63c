/*
 * Answers questions about key codes from constant tables: names, caps and membership in the sets
 * the shortcut rules use. Each lookup is a linear search whose first match wins, and a miss gives
 * nullopt or false. The tables never change, so lookups need no lock, and the returned views point
 * at string literals that outlive the caller. A key may sit in several tables at once, so a change
 * to one often needs a matching change in the others.
 */
#include "Core/Dictation/Shortcuts/ShortcutKeys.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Platform/Input/VirtualKeyCodes.h"

namespace tamsel::ShortcutKeys {
namespace {

namespace codes = platform::VirtualKeyCodes;

// The left keys have the plain names that also serve as modifiers in "ctrl+a"; the right ones
// carry a prefix. Both Shift keys show the same cap, so only their names tell them apart.
constexpr std::array<ModifierKeyName, 9> modifierKeyNames{{
    {codes::fn, "fn", "fn"},
    {codes::leftControl, "ctrl", "Ctrl"},
    {codes::rightControl, "right-ctrl", "Right Ctrl"},
    {codes::leftShift, "shift", "Shift"},
    {codes::rightShift, "right-shift", "Shift"},
    {codes::leftOption, "opt", "Alt"},
    {codes::rightOption, "right-opt", "Right Alt"},
    {codes::leftCommand, "cmd", "Super"},
    {codes::rightCommand, "right-cmd", "Right Super"},
}};

// The other modifier keys are left out because they are held in ordinary typing and commands;
// Shortcut::refusal() turns them down for the hold slot.
constexpr std::array<std::int64_t, 4> holdableModifierKeys{codes::fn, codes::rightOption, codes::rightCommand,
                                                           codes::rightControl};

// These are the codes keyNames gives to a through z. They stand for key positions, so a layout
// that types something else there does not change the answer.
constexpr std::array<std::int64_t, 26> letterKeys{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13,
                                                  14, 15, 16, 17, 31, 32, 34, 35, 37, 38, 40, 45, 46};

// Keep the size equal to the number of entries: a shorter list is padded with zeros, and 0 is the
// code of "a", which would then count as a member.
constexpr std::array<std::int64_t, 30> inherentFnKeys{123, 124, 125, 126, 115, 119, 116, 121, 117, 114,
                                                      122, 120, 99,  118, 96,  97,  98,  100, 101, 109,
                                                      103, 111, 105, 107, 113, 106, 64,  79,  80,  90};

// Read in both directions, by keyName() and keyNamed(), so codes and names must both stay unique.
// Names are lower case because Shortcut::fromSpec() lowers its input before the search. Modifier
// keys stay out, which keeps them from being the final key of a combination.
constexpr std::array<std::pair<std::int64_t, std::string_view>, 71> keyNames{{
    {0, "a"},       {1, "s"},       {2, "d"},        {3, "f"},          {4, "h"},
    {5, "g"},       {6, "z"},       {7, "x"},        {8, "c"},          {9, "v"},
    {11, "b"},      {12, "q"},      {13, "w"},       {14, "e"},         {15, "r"},
    {16, "y"},      {17, "t"},      {31, "o"},       {32, "u"},         {34, "i"},
    {35, "p"},      {37, "l"},      {38, "j"},       {40, "k"},         {45, "n"},
    {46, "m"},      {18, "1"},      {19, "2"},       {20, "3"},         {21, "4"},
    {23, "5"},      {22, "6"},      {26, "7"},       {28, "8"},         {25, "9"},
    {29, "0"},      {36, "return"}, {48, "tab"},     {49, "space"},     {51, "delete"},
    {53, "escape"}, {123, "left"},  {124, "right"},  {125, "down"},     {126, "up"},
    {115, "home"},  {119, "end"},   {116, "pageup"}, {121, "pagedown"}, {117, "forwarddelete"},
    {114, "help"},  {122, "f1"},    {120, "f2"},     {99, "f3"},        {118, "f4"},
    {96, "f5"},     {97, "f6"},     {98, "f7"},      {100, "f8"},       {101, "f9"},
    {109, "f10"},   {103, "f11"},   {111, "f12"},    {105, "f13"},      {107, "f14"},
    {113, "f15"},   {106, "f16"},   {64, "f17"},     {79, "f18"},       {80, "f19"},
    {90, "f20"},
}};

// The Insert key sits where Help is and takes its code, so its cap reads as the Linux keyboard's.
constexpr std::array<std::pair<std::int64_t, std::string_view>, 15> fixedKeyLabels{{
    {49, "Space"},
    {36, "↩"},
    {48, "⇥"},
    {51, "⌫"},
    {53, "esc"},
    {117, "⌦"},
    {123, "←"},
    {124, "→"},
    {125, "↓"},
    {126, "↑"},
    {115, "↖"},
    {119, "↘"},
    {116, "⇞"},
    {121, "⇟"},
    {114, "Insert"},
}};

template <typename Table> bool containsKey(const Table& table, std::int64_t keyCode) {
    return std::find(table.begin(), table.end(), keyCode) != table.end();
}

// The view stays valid after the loop because it refers to a literal, not to the table entry's own
// storage.
template <typename Table> std::optional<std::string_view> textOf(const Table& table, std::int64_t keyCode) {
    for (const auto& [code, text] : table) {
        if (code == keyCode) {
            return text;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ModifierKeyName> modifierKey(std::int64_t keyCode) {
    for (const ModifierKeyName& key : modifierKeyNames) {
        if (key.keyCode == keyCode) {
            return key;
        }
    }
    return std::nullopt;
}

// The match is exact, including case, so callers must pass lower case.
std::optional<ModifierKeyName> modifierKeyNamed(std::string_view name) {
    for (const ModifierKeyName& key : modifierKeyNames) {
        if (key.name == name) {
            return key;
        }
    }
    return std::nullopt;
}

bool isHoldableModifierKey(std::int64_t keyCode) {
    return containsKey(holdableModifierKeys, keyCode);
}

bool isLetterKey(std::int64_t keyCode) {
    return containsKey(letterKeys, keyCode);
}

// Shortcut's constructor uses this to choose the modifier mask: F5 loses fn, while Space keeps it.
bool isInherentFnKey(std::int64_t keyCode) {
    return containsKey(inherentFnKeys, keyCode);
}

std::optional<std::string_view> keyName(std::int64_t keyCode) {
    return textOf(keyNames, keyCode);
}

std::optional<std::int64_t> keyNamed(std::string_view name) {
    for (const auto& [code, text] : keyNames) {
        if (text == name) {
            return code;
        }
    }
    return std::nullopt;
}

// A label can differ from the text-form name: code 114 shows "Insert" but is written "help" in a
// spec.
std::optional<std::string_view> fixedKeyLabel(std::int64_t keyCode) {
    return textOf(fixedKeyLabels, keyCode);
}

} // namespace tamsel::ShortcutKeys

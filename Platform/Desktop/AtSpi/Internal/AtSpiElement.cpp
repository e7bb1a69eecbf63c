#include "Platform/Desktop/AtSpi/Internal/AtSpiElement.h"

#include <atspi/atspi.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Platform/Desktop/AtSpi/Internal/AtSpiSession.h"
#include "Platform/Text/Utf16.h"
#include "Platform/Text/Utf8.h"

namespace platform::atspi_internal {
namespace {

// Elements the search for the focused one looks at before it gives up, within its time-out.
constexpr int focusSearchLimit = 3000;

// Takes a GError, if any; true when there was one.
bool failed(GError* error) {
    if (error == nullptr) {
        return false;
    }
    g_error_free(error);
    return true;
}

template <class Value> AccessibilityAnswer<Value> failure() {
    return AccessibilityAnswer<Value>::failed(AccessibilityError::failure);
}

AccessibleRole roleOf(AtspiRole role) {
    switch (role) {
    case ATSPI_ROLE_APPLICATION:
        return AccessibleRole::application;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
        return AccessibleRole::window;
    case ATSPI_ROLE_DOCUMENT_WEB:
        return AccessibleRole::webArea;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
        return AccessibleRole::textField;
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
        return AccessibleRole::staticText;
    case ATSPI_ROLE_PASSWORD_TEXT:
        return AccessibleRole::secureTextField;
    default:
        return AccessibleRole::other;
    }
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    if (states == nullptr) {
        return false;
    }
    const bool has = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return has;
}

// The UTF-16 offset of code point `offset` in the text; nullopt past its end.
std::optional<std::int64_t> utf16OffsetOfCodePoint(std::string_view text, std::int64_t offset) {
    std::int64_t units = 0;
    for (std::int64_t index = 0; index < offset; ++index) {
        if (text.empty()) {
            return std::nullopt;
        }
        const DecodedCodePoint decoded = decodeUtf8(text);
        units += decoded.value > 0xFFFF ? 2 : 1;
        text.remove_prefix(decoded.length);
    }
    return units;
}

std::optional<std::int64_t> utf16OffsetOfUnit(std::string_view text, std::int64_t offset) {
    if (offset > static_cast<std::int64_t>(utf16Length(text))) {
        return std::nullopt;
    }
    return offset;
}

AccessibleElementPointer wrap(AtspiAccessible* object) {
    return object == nullptr ? nullptr : std::make_shared<AtSpiElement>(object);
}

bool sameApplication(AtspiAccessible* one, AtspiAccessible* other) {
    const AtspiApplication* first = one->parent.app;
    const AtspiApplication* second = other->parent.app;
    return first != nullptr && second != nullptr && first->bus_name != nullptr &&
           second->bus_name != nullptr && std::strcmp(first->bus_name, second->bus_name) == 0;
}

// The element of this application that last reported taking focus, when it still has it.
AtspiAccessible* followedFocus(AtspiAccessible* application) {
    AtspiAccessible* focused = lastFocused();
    if (focused == nullptr) {
        return nullptr;
    }
    if (sameApplication(focused, application) && hasState(focused, ATSPI_STATE_FOCUSED)) {
        return focused;
    }
    g_object_unref(focused);
    return nullptr;
}

// Depth first through what is showing, for the element with keyboard focus; it breaks off at the
// deadline, for every element costs the application a round trip.
AtspiAccessible* findFocused(AtspiAccessible* root, std::chrono::steady_clock::time_point deadline,
                             int& visited, bool& brokeOff) {
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(root, &error);
    if (failed(error)) {
        brokeOff = true;
        return nullptr;
    }
    for (gint index = 0; index < count && !brokeOff; ++index) {
        if (++visited > focusSearchLimit || std::chrono::steady_clock::now() > deadline) {
            brokeOff = true;
            return nullptr;
        }
        AtspiAccessible* child = atspi_accessible_get_child_at_index(root, index, &error);
        if (failed(error) || child == nullptr) {
            continue;
        }
        AtspiStateSet* states = atspi_accessible_get_state_set(child);
        const bool focused = states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        const bool showing = states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        const bool manages =
            states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_MANAGES_DESCENDANTS);
        if (states != nullptr) {
            g_object_unref(states);
        }
        if (focused) {
            return child;
        }
        if (showing && !manages) {
            if (AtspiAccessible* found = findFocused(child, deadline, visited, brokeOff)) {
                g_object_unref(child);
                return found;
            }
        }
        g_object_unref(child);
    }
    return nullptr;
}

} // namespace

AtSpiElement::AtSpiElement(AtspiAccessible* object) : object_(object) {}

AtSpiElement::~AtSpiElement() {
    const auto lock = lockSession();
    g_object_unref(object_);
}

void AtSpiElement::setMessagingTimeout(std::chrono::milliseconds timeout) {
    timeout_ = timeout;
}

AccessibilityAnswer<AccessibleElementPointer> AtSpiElement::focusedElement() {
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    dispatchPendingMessages();
    if (AtspiAccessible* followed = followedFocus(object_)) {
        return {wrap(followed), AccessibilityError::none};
    }
    int visited = 0;
    bool brokeOff = false;
    AtspiAccessible* focused =
        findFocused(object_, std::chrono::steady_clock::now() + timeout_, visited, brokeOff);
    if (focused == nullptr) {
        return AccessibilityAnswer<AccessibleElementPointer>::failed(brokeOff ? AccessibilityError::failure
                                                                              : AccessibilityError::noValue);
    }
    return {wrap(focused), AccessibilityError::none};
}

AccessibilityAnswer<AccessibleElementPointer> AtSpiElement::focusedWindow() {
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(object_, &error);
    if (failed(error)) {
        return failure<AccessibleElementPointer>();
    }
    for (gint index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, index, &error);
        if (failed(error) || child == nullptr) {
            continue;
        }
        if (hasState(child, ATSPI_STATE_ACTIVE)) {
            return {wrap(child), AccessibilityError::none};
        }
        g_object_unref(child);
    }
    return AccessibilityAnswer<AccessibleElementPointer>::failed(AccessibilityError::noValue);
}

// AT-SPI applications expose their tree whenever the bus is there.
void AtSpiElement::setManualAccessibility(bool) {}

AccessibilityAnswer<AccessibleRole> AtSpiElement::role() {
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object_, &error);
    if (failed(error)) {
        return failure<AccessibleRole>();
    }
    return {roleOf(role), AccessibilityError::none};
}

AccessibilityAnswer<AccessibleElementPointer> AtSpiElement::parent() {
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    GError* error = nullptr;
    AtspiAccessible* parent = atspi_accessible_get_parent(object_, &error);
    if (failed(error)) {
        return failure<AccessibleElementPointer>();
    }
    if (parent == nullptr) {
        return AccessibilityAnswer<AccessibleElementPointer>::failed(AccessibilityError::noValue);
    }
    return {wrap(parent), AccessibilityError::none};
}

AccessibilityAnswer<std::vector<AccessibleElementPointer>> AtSpiElement::children() {
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(object_, &error);
    if (failed(error)) {
        return failure<std::vector<AccessibleElementPointer>>();
    }
    std::vector<AccessibleElementPointer> children;
    for (gint index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, index, &error);
        if (failed(error)) {
            return failure<std::vector<AccessibleElementPointer>>();
        }
        if (child != nullptr) {
            children.push_back(wrap(child));
        }
    }
    return {std::move(children), AccessibilityError::none};
}

AccessibilityAnswer<std::string> AtSpiElement::text() {
    if (text_) {
        return *text_;
    }
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    AtspiText* textInterface = atspi_accessible_get_text_iface(object_);
    if (textInterface == nullptr) {
        text_ = AccessibilityAnswer<std::string>::failed(AccessibilityError::attributeUnsupported);
        return *text_;
    }
    GError* error = nullptr;
    const gint count = atspi_text_get_character_count(textInterface, &error);
    gchar* characters = failed(error) ? nullptr : atspi_text_get_text(textInterface, 0, count, &error);
    g_object_unref(textInterface);
    if (failed(error) || characters == nullptr) {
        g_free(characters);
        return failure<std::string>();
    }
    std::string whole = repairedUtf8(characters);
    g_free(characters);
    offsetsInUtf16_ = static_cast<std::size_t>(count) == utf16Length(whole) &&
                      static_cast<std::size_t>(count) != codePoints(whole).size();
    text_ = AccessibilityAnswer<std::string>{std::move(whole), AccessibilityError::none};
    return *text_;
}

std::optional<std::int64_t> AtSpiElement::utf16Offset(std::string_view text, std::int64_t offset) const {
    return offsetsInUtf16_ ? utf16OffsetOfUnit(text, offset) : utf16OffsetOfCodePoint(text, offset);
}

AccessibilityAnswer<AccessibleTextRange> AtSpiElement::selectedTextRange() {
    const auto whole = text();
    if (!whole.value) {
        return AccessibilityAnswer<AccessibleTextRange>::failed(whole.error);
    }
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    AtspiText* textInterface = atspi_accessible_get_text_iface(object_);
    if (textInterface == nullptr) {
        return AccessibilityAnswer<AccessibleTextRange>::failed(AccessibilityError::attributeUnsupported);
    }
    GError* error = nullptr;
    gint start = atspi_text_get_caret_offset(textInterface, &error);
    gint end = start;
    if (!failed(error) && atspi_text_get_n_selections(textInterface, &error) > 0 && error == nullptr) {
        if (AtspiRange* selection = atspi_text_get_selection(textInterface, 0, &error);
            selection != nullptr) {
            start = selection->start_offset;
            end = selection->end_offset;
            g_free(selection);
        }
    }
    g_object_unref(textInterface);
    if (failed(error)) {
        return failure<AccessibleTextRange>();
    }
    if (start < 0) {
        return AccessibilityAnswer<AccessibleTextRange>::failed(AccessibilityError::noValue);
    }
    const auto location = utf16Offset(*whole.value, start);
    const auto endUnits = utf16Offset(*whole.value, std::max(start, end));
    if (!location || !endUnits) {
        return failure<AccessibleTextRange>();
    }
    return {AccessibleTextRange{*location, *endUnits - *location}, AccessibilityError::none};
}

AccessibilityAnswer<std::int64_t> AtSpiElement::numberOfCharacters() {
    const auto whole = text();
    if (!whole.value) {
        return AccessibilityAnswer<std::int64_t>::failed(whole.error);
    }
    return {static_cast<std::int64_t>(utf16Length(*whole.value)), AccessibilityError::none};
}

AccessibilityAnswer<std::string> AtSpiElement::stringForRange(AccessibleTextRange range) {
    const auto whole = text();
    if (!whole.value) {
        return whole;
    }
    if (range.location < 0 || range.length < 0) {
        return failure<std::string>();
    }
    auto slice = utf16Slice(*whole.value, static_cast<std::size_t>(range.location),
                            static_cast<std::size_t>(range.length));
    if (!slice) {
        return failure<std::string>();
    }
    return {std::move(slice), AccessibilityError::none};
}

AccessibilityAnswer<std::string> AtSpiElement::value() {
    if (auto whole = text(); whole.value || whole.error != AccessibilityError::attributeUnsupported) {
        return whole;
    }
    // A label without a text interface says its text as its name.
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(object_, &error);
    if (failed(error) || name == nullptr) {
        g_free(name);
        return failure<std::string>();
    }
    std::string value = repairedUtf8(name);
    g_free(name);
    return {std::move(value), AccessibilityError::none};
}

AccessibilityAnswer<bool> AtSpiElement::isValueSettable() {
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    return {hasState(object_, ATSPI_STATE_EDITABLE), AccessibilityError::none};
}

AccessibilityAnswer<std::string> AtSpiElement::document() {
    const auto lock = lockSession();
    setRequestTimeout(timeout_);
    AtspiDocument* documentInterface = atspi_accessible_get_document_iface(object_);
    if (documentInterface == nullptr) {
        return AccessibilityAnswer<std::string>::failed(AccessibilityError::attributeUnsupported);
    }
    GError* error = nullptr;
    char attribute[] = "DocURL";
    gchar* url = atspi_document_get_document_attribute_value(documentInterface, attribute, &error);
    g_object_unref(documentInterface);
    if (failed(error)) {
        g_free(url);
        return failure<std::string>();
    }
    if (url == nullptr || *url == '\0') {
        g_free(url);
        return AccessibilityAnswer<std::string>::failed(AccessibilityError::noValue);
    }
    std::string value = repairedUtf8(url);
    g_free(url);
    return {std::move(value), AccessibilityError::none};
}

bool AtSpiElement::isSameElement(const AccessibleElement& other) const {
    const auto* element = dynamic_cast<const AtSpiElement*>(&other);
    if (element == nullptr) {
        return false;
    }
    if (element->object_ == object_) {
        return true;
    }
    const AtspiObject& mine = object_->parent;
    const AtspiObject& theirs = element->object_->parent;
    return mine.app != nullptr && theirs.app != nullptr && mine.path != nullptr && theirs.path != nullptr &&
           std::strcmp(mine.app->bus_name, theirs.app->bus_name) == 0 &&
           std::strcmp(mine.path, theirs.path) == 0;
}

} // namespace platform::atspi_internal

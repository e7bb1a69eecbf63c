#include "Platform/Desktop/AtSpi/Internal/AtSpiElement.h"

#include <atspi/atspi.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Utf16.h"

namespace platform::atspi_internal {
namespace {

// Elements the search for the focused one looks at before it gives up, within its time-out.
constexpr int focusSearchLimit = 3000;
// How long an application asked to build its tree has to announce its focus (Chromium takes about 20 ms
// for a small page), and how often the session looks for the announcement meanwhile.
constexpr std::chrono::milliseconds treeSettleTime{250};
constexpr std::chrono::milliseconds settlePoll{5};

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

bool sameApplication(AtspiAccessible* one, AtspiAccessible* other) {
    const AtspiApplication* first = one->parent.app;
    const AtspiApplication* second = other->parent.app;
    return first != nullptr && second != nullptr && first->bus_name != nullptr &&
           second->bus_name != nullptr && std::strcmp(first->bus_name, second->bus_name) == 0;
}

// The element of this application that last reported taking focus, when it still has it.
AtspiAccessible* followedFocus(AtspiAccessible* application) {
    AtspiAccessible* focused = AtSpiSession::shared().lastFocused();
    if (focused == nullptr) {
        return nullptr;
    }
    if (sameApplication(focused, application) && hasState(focused, ATSPI_STATE_FOCUSED)) {
        return focused;
    }
    g_object_unref(focused);
    return nullptr;
}

// One search of an application's tree for the element with keyboard focus.
struct FocusSearch {
    std::chrono::steady_clock::time_point deadline;
    // Also into elements that are visible but do not say they are showing: GTK 4 says showing of its
    // windows alone.
    bool intoVisible = false;
    int visited = 0;
    // It ran out of time or elements.
    bool brokeOff = false;
    // The application counted a child it would not give (Chromium's windows before it builds its tree),
    // so that not finding the focus says nothing about it.
    bool withheld = false;
};

// Depth first through what is showing, for the element with keyboard focus; it breaks off at the
// deadline, for every element costs the application a round trip.
AtspiAccessible* findFocused(AtspiAccessible* root, FocusSearch& search) {
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(root, &error);
    if (failed(error)) {
        search.brokeOff = true;
        return nullptr;
    }
    for (gint index = 0; index < count && !search.brokeOff; ++index) {
        if (++search.visited > focusSearchLimit || std::chrono::steady_clock::now() > search.deadline) {
            search.brokeOff = true;
            return nullptr;
        }
        AtspiAccessible* child = atspi_accessible_get_child_at_index(root, index, &error);
        if (failed(error)) {
            continue;
        }
        if (child == nullptr) {
            search.withheld = true;
            continue;
        }
        AtspiStateSet* states = atspi_accessible_get_state_set(child);
        const auto has = [states](AtspiStateType state) {
            return states != nullptr && atspi_state_set_contains(states, state);
        };
        const bool focused = has(ATSPI_STATE_FOCUSED);
        const bool shown = has(ATSPI_STATE_SHOWING) || (search.intoVisible && has(ATSPI_STATE_VISIBLE));
        const bool manages = has(ATSPI_STATE_MANAGES_DESCENDANTS);
        if (states != nullptr) {
            g_object_unref(states);
        }
        if (focused) {
            return child;
        }
        if (shown && !manages) {
            if (AtspiAccessible* found = findFocused(child, search)) {
                g_object_unref(child);
                return found;
            }
        }
        g_object_unref(child);
    }
    return nullptr;
}

std::string copied(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// The whole text and whether its offsets count UTF-16 units.
struct WholeText {
    std::string text;
    bool offsetsInUtf16 = false;
};

// The caret or selection as the application counts offsets.
struct RawSelection {
    gint start = 0;
    gint end = 0;
};

// A new element of the same read, for `object` (its reference taken over).
AccessibleElementPointer wrap(AtspiAccessible* object, Deadline readDeadline) {
    return object == nullptr ? nullptr : std::make_shared<AtSpiElement>(object, readDeadline);
}

// The elements under `root` in `state` (and of `role`, when given), in document order, found by the
// application in one request, each with a reference for the caller; nullopt when the application cannot
// search its tree that way (GTK 4 and Qt cannot). At most `count` of them, 0 for all.
std::optional<std::vector<AtspiAccessible*>> matching(AtspiAccessible* root, AtspiStateType state,
                                                      std::optional<AtspiRole> role, gint count) {
    AtspiCollection* collection = atspi_accessible_get_collection_iface(root);
    if (collection == nullptr) {
        return std::nullopt;
    }
    GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    g_array_append_val(states, state);
    AtspiStateSet* stateSet = atspi_state_set_new(states);
    g_array_free(states, TRUE);
    GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    if (role) {
        g_array_append_val(roles, *role);
    }
    AtspiMatchRule* rule =
        atspi_match_rule_new(stateSet, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, roles,
                             role ? ATSPI_Collection_MATCH_ANY : ATSPI_Collection_MATCH_ALL, nullptr,
                             ATSPI_Collection_MATCH_ALL, FALSE);
    g_array_free(roles, TRUE);
    g_object_unref(stateSet);
    GError* error = nullptr;
    GArray* matches = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                   count, TRUE, &error);
    g_object_unref(rule);
    g_object_unref(collection);
    std::vector<AtspiAccessible*> found;
    if (matches != nullptr) {
        for (guint index = 0; index < matches->len; ++index) {
            if (AtspiAccessible* match = g_array_index(matches, AtspiAccessible*, index)) {
                found.push_back(match);
            }
        }
        g_array_free(matches, TRUE);
    }
    if (failed(error)) {
        for (AtspiAccessible* match : found) {
            g_object_unref(match);
        }
        return std::nullopt;
    }
    return found;
}

// The last of the elements, the others let go of.
AtspiAccessible* keepLast(std::vector<AtspiAccessible*>& elements) {
    if (elements.empty()) {
        return nullptr;
    }
    AtspiAccessible* last = elements.back();
    elements.pop_back();
    for (AtspiAccessible* element : elements) {
        g_object_unref(element);
    }
    return last;
}

// The web document showing in a window; null when there is none or it cannot be asked for.
AtspiAccessible* shownWebDocument(AtspiAccessible* window) {
    std::optional<std::vector<AtspiAccessible*>> documents =
        matching(window, ATSPI_STATE_SHOWING, ATSPI_ROLE_DOCUMENT_WEB, 1);
    return documents ? keepLast(*documents) : nullptr;
}

// The focused element of one of the application's windows, asked of each window in one request: browsers
// and GTK 3 applications answer at once however large their trees. An element and the elements around
// it may all say they are focused; the innermost, the last in document order, is the one.
AtspiAccessible* focusedByCollection(AtspiAccessible* application) {
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(application, &error);
    if (failed(error)) {
        return nullptr;
    }
    for (gint index = 0; index < count; ++index) {
        AtspiAccessible* window = atspi_accessible_get_child_at_index(application, index, &error);
        if (failed(error) || window == nullptr) {
            continue;
        }
        std::optional<std::vector<AtspiAccessible*>> focused = matching(window, ATSPI_STATE_FOCUSED, {}, 0);
        g_object_unref(window);
        if (AtspiAccessible* found = focused ? keepLast(*focused) : nullptr) {
            return found;
        }
    }
    return nullptr;
}

// The address of a document as its application names it: Firefox and GTK say "DocURL", Chromium "URI".
std::optional<std::string> documentURL(AtspiAccessible* document) {
    AtspiDocument* documentInterface = atspi_accessible_get_document_iface(document);
    if (documentInterface == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> url;
    for (const char* name : {"DocURL", "URI"}) {
        GError* error = nullptr;
        std::string attribute = name;
        gchar* value =
            atspi_document_get_document_attribute_value(documentInterface, attribute.data(), &error);
        if (!failed(error) && value != nullptr && *value != '\0') {
            url = repairedUtf8(value);
        }
        g_free(value);
        if (url) {
            break;
        }
    }
    g_object_unref(documentInterface);
    return url;
}

} // namespace

AtSpiElement::AtSpiElement(AtspiAccessible* object, Deadline readDeadline)
    : object_(object), readDeadline_(readDeadline) {
    const AtspiObject& identity = object_->parent;
    busName_ = identity.app == nullptr ? std::string() : copied(identity.app->bus_name);
    path_ = copied(identity.path);
}

AtSpiElement::~AtSpiElement() {
    AtSpiSession::shared().post([object = object_] { g_object_unref(object); });
}

template <class Value>
AccessibilityAnswer<Value>
AtSpiElement::ask(std::function<AccessibilityAnswer<Value>(AtspiAccessible*)> request) {
    auto answer = std::make_shared<AccessibilityAnswer<Value>>(failure<Value>());
    const bool answered = AtSpiSession::shared().run(
        readDeadline_, [object = object_, timeout = timeout_, answer, request = std::move(request)] {
            setRequestTimeout(timeout);
            *answer = request(object);
        });
    if (!answered) {
        return failure<Value>();
    }
    return std::move(*answer);
}

void AtSpiElement::setMessagingTimeout(std::chrono::milliseconds timeout) {
    timeout_ = timeout;
}

AccessibilityAnswer<AccessibleElementPointer> AtSpiElement::focusedElement() {
    const Deadline searchDeadline = std::min(readDeadline_, std::chrono::steady_clock::now() + timeout_);
    return ask<AccessibleElementPointer>([deadline = readDeadline_, searchDeadline](AtspiAccessible* object)
                                             -> AccessibilityAnswer<AccessibleElementPointer> {
        AtSpiSession::shared().dispatchPending();
        if (AtspiAccessible* followed = followedFocus(object)) {
            return {wrap(followed, deadline), AccessibilityError::none};
        }
        if (AtspiAccessible* found = focusedByCollection(object)) {
            return {wrap(found, deadline), AccessibilityError::none};
        }
        FocusSearch search{searchDeadline};
        AtspiAccessible* focused = findFocused(object, search);
        // What is showing first, as most toolkits say; then what is visible.
        if (focused == nullptr && !search.brokeOff) {
            search.intoVisible = true;
            focused = findFocused(object, search);
        }
        if (focused == nullptr) {
            return AccessibilityAnswer<AccessibleElementPointer>::failed(search.brokeOff || search.withheld
                                                                             ? AccessibilityError::failure
                                                                             : AccessibilityError::noValue);
        }
        return {wrap(focused, deadline), AccessibilityError::none};
    });
}

AccessibilityAnswer<AccessibleElementPointer> AtSpiElement::focusedWindow() {
    return ask<AccessibleElementPointer>(
        [deadline = readDeadline_](AtspiAccessible* object) -> AccessibilityAnswer<AccessibleElementPointer> {
            GError* error = nullptr;
            const gint count = atspi_accessible_get_child_count(object, &error);
            if (failed(error)) {
                return failure<AccessibleElementPointer>();
            }
            for (gint index = 0; index < count; ++index) {
                AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, &error);
                if (failed(error) || child == nullptr) {
                    continue;
                }
                if (hasState(child, ATSPI_STATE_ACTIVE)) {
                    return {wrap(child, deadline), AccessibilityError::none};
                }
                g_object_unref(child);
            }
            return AccessibilityAnswer<AccessibleElementPointer>::failed(AccessibilityError::noValue);
        });
}

// Toolkits expose their trees once the session's accessibility is on, which the session switches on as
// it connects. Chromium (and the Electron applications built on it) puts only its bare windows on the bus
// until a client asks for what screen readers ask for and other clients do not, such as an object's
// attributes; it then builds its tree, web pages included, and announces the focused element. So the
// application is asked for its attributes, and given a moment to announce its focus.
void AtSpiElement::setManualAccessibility(bool enabled) {
    if (!enabled) {
        return;
    }
    const Deadline settled = std::min(readDeadline_, std::chrono::steady_clock::now() + treeSettleTime);
    AtSpiSession::shared().run(readDeadline_, [object = object_, timeout = timeout_, settled] {
        setRequestTimeout(timeout);
        GError* error = nullptr;
        if (GHashTable* attributes = atspi_accessible_get_attributes(object, &error)) {
            g_hash_table_unref(attributes);
        }
        if (failed(error)) {
            return;
        }
        while (std::chrono::steady_clock::now() < settled) {
            AtSpiSession::shared().dispatchPending();
            if (AtspiAccessible* followed = followedFocus(object)) {
                g_object_unref(followed);
                return;
            }
            std::this_thread::sleep_for(settlePoll);
        }
    });
}

AccessibilityAnswer<AccessibleRole> AtSpiElement::role() {
    return ask<AccessibleRole>([](AtspiAccessible* object) -> AccessibilityAnswer<AccessibleRole> {
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(object, &error);
        if (failed(error)) {
            return failure<AccessibleRole>();
        }
        return {roleOf(role), AccessibilityError::none};
    });
}

AccessibilityAnswer<AccessibleElementPointer> AtSpiElement::parent() {
    return ask<AccessibleElementPointer>(
        [deadline = readDeadline_](AtspiAccessible* object) -> AccessibilityAnswer<AccessibleElementPointer> {
            GError* error = nullptr;
            AtspiAccessible* parent = atspi_accessible_get_parent(object, &error);
            if (failed(error)) {
                return failure<AccessibleElementPointer>();
            }
            if (parent == nullptr) {
                return AccessibilityAnswer<AccessibleElementPointer>::failed(AccessibilityError::noValue);
            }
            return {wrap(parent, deadline), AccessibilityError::none};
        });
}

AccessibilityAnswer<std::vector<AccessibleElementPointer>> AtSpiElement::children() {
    using Children = std::vector<AccessibleElementPointer>;
    return ask<Children>(
        [deadline = readDeadline_](AtspiAccessible* object) -> AccessibilityAnswer<Children> {
            GError* error = nullptr;
            const gint count = atspi_accessible_get_child_count(object, &error);
            if (failed(error)) {
                return failure<Children>();
            }
            Children children;
            for (gint index = 0; index < count; ++index) {
                AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, &error);
                if (failed(error)) {
                    return failure<Children>();
                }
                if (child != nullptr) {
                    children.push_back(wrap(child, deadline));
                }
            }
            return {std::move(children), AccessibilityError::none};
        });
}

AccessibilityAnswer<std::string> AtSpiElement::text() {
    if (text_) {
        return *text_;
    }
    const auto whole = ask<WholeText>([](AtspiAccessible* object) -> AccessibilityAnswer<WholeText> {
        AtspiText* textInterface = atspi_accessible_get_text_iface(object);
        if (textInterface == nullptr) {
            return AccessibilityAnswer<WholeText>::failed(AccessibilityError::attributeUnsupported);
        }
        GError* error = nullptr;
        const gint count = atspi_text_get_character_count(textInterface, &error);
        gchar* characters = failed(error) ? nullptr : atspi_text_get_text(textInterface, 0, count, &error);
        g_object_unref(textInterface);
        if (failed(error) || characters == nullptr) {
            g_free(characters);
            return failure<WholeText>();
        }
        WholeText read{repairedUtf8(characters)};
        g_free(characters);
        read.offsetsInUtf16 = static_cast<std::size_t>(count) == utf16Length(read.text) &&
                              static_cast<std::size_t>(count) != codePoints(read.text).size();
        return {std::move(read), AccessibilityError::none};
    });
    if (!whole.value) {
        // Only the application's own answer that it has no text is kept; a request that failed may work
        // when asked again.
        if (whole.error == AccessibilityError::attributeUnsupported) {
            text_ = AccessibilityAnswer<std::string>::failed(whole.error);
        }
        return AccessibilityAnswer<std::string>::failed(whole.error);
    }
    offsetsInUtf16_ = whole.value->offsetsInUtf16;
    text_ = AccessibilityAnswer<std::string>{whole.value->text, AccessibilityError::none};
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
    const auto selection =
        ask<RawSelection>([](AtspiAccessible* object) -> AccessibilityAnswer<RawSelection> {
            AtspiText* textInterface = atspi_accessible_get_text_iface(object);
            if (textInterface == nullptr) {
                return AccessibilityAnswer<RawSelection>::failed(AccessibilityError::attributeUnsupported);
            }
            GError* error = nullptr;
            RawSelection read;
            read.start = atspi_text_get_caret_offset(textInterface, &error);
            read.end = read.start;
            if (!failed(error) && atspi_text_get_n_selections(textInterface, &error) > 0 &&
                error == nullptr) {
                if (AtspiRange* range = atspi_text_get_selection(textInterface, 0, &error);
                    range != nullptr) {
                    read.start = range->start_offset;
                    read.end = range->end_offset;
                    g_free(range);
                }
            }
            g_object_unref(textInterface);
            if (failed(error)) {
                return failure<RawSelection>();
            }
            return {read, AccessibilityError::none};
        });
    if (!selection.value) {
        return AccessibilityAnswer<AccessibleTextRange>::failed(selection.error);
    }
    const gint start = selection.value->start;
    if (start < 0) {
        return AccessibilityAnswer<AccessibleTextRange>::failed(AccessibilityError::noValue);
    }
    const auto location = utf16Offset(*whole.value, start);
    const auto endUnits = utf16Offset(*whole.value, std::max(start, selection.value->end));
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
    return ask<std::string>([](AtspiAccessible* object) -> AccessibilityAnswer<std::string> {
        GError* error = nullptr;
        gchar* name = atspi_accessible_get_name(object, &error);
        if (failed(error) || name == nullptr) {
            g_free(name);
            return failure<std::string>();
        }
        std::string value = repairedUtf8(name);
        g_free(name);
        return {std::move(value), AccessibilityError::none};
    });
}

AccessibilityAnswer<bool> AtSpiElement::isValueSettable() {
    return ask<bool>([](AtspiAccessible* object) -> AccessibilityAnswer<bool> {
        return {hasState(object, ATSPI_STATE_EDITABLE), AccessibilityError::none};
    });
}

AccessibilityAnswer<std::string> AtSpiElement::document() {
    return ask<std::string>([](AtspiAccessible* object) -> AccessibilityAnswer<std::string> {
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(object, &error);
        if (failed(error)) {
            return failure<std::string>();
        }
        // A browser's window is a document of its own (Firefox's is its chrome:// user interface); the
        // page it shows is the web document within it that is showing.
        AtspiAccessible* page = roleOf(role) == AccessibleRole::window
                                    ? shownWebDocument(object)
                                    : ATSPI_ACCESSIBLE(g_object_ref(object));
        if (page == nullptr) {
            return AccessibilityAnswer<std::string>::failed(AccessibilityError::noValue);
        }
        std::optional<std::string> url = documentURL(page);
        g_object_unref(page);
        if (!url) {
            return AccessibilityAnswer<std::string>::failed(AccessibilityError::noValue);
        }
        return {std::move(*url), AccessibilityError::none};
    });
}

bool AtSpiElement::isSameElement(const AccessibleElement& other) const {
    const auto* element = dynamic_cast<const AtSpiElement*>(&other);
    if (element == nullptr) {
        return false;
    }
    if (element->object_ == object_) {
        return true;
    }
    return !busName_.empty() && !path_.empty() && busName_ == element->busName_ && path_ == element->path_;
}

} // namespace platform::atspi_internal

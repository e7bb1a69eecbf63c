/*
 * Answers three kinds of lookup, each from its own cache first and otherwise from the desktop
 * entries, storing the answer before returning it. Nothing refreshes the caches, so an application
 * installed later is not noticed for a key already asked. An identifier gets a name and icon in
 * every case, while link and name lookups can give none and remember that too.
 */
#include "TamselVoice/State/Design/AppIdentity.h"

#include "Platform/Desktop/Entries/DesktopApplications.h"
#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/CaseMapping.h"

namespace tamsel::app {
namespace {

AppIdentity::Info identityOfEntry(const platform::DesktopEntry& entry) {
    std::string name = entry.name;
    if (name.ends_with(".app")) {
        name.resize(name.size() - 4);
    }
    return AppIdentity::Info{name, entry.icon.empty() ? std::string(AppIdentity::genericIcon) : entry.icon};
}

// The link's scheme and its host (without user and port); the host is empty when the link has none.
std::pair<std::string, std::string> linkSchemeAndHost(std::string_view link) {
    size_t colon = link.find(':');
    // Without a colon both parts are empty, so opening() looks up no handler and keeps a miss
    // under the whole text.
    if (colon == std::string_view::npos) {
        return {};
    }
    std::string scheme = platform::lowercasedASCII(link.substr(0, colon));
    std::string_view rest = link.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return {scheme, ""};
    }
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The last "@" ends the user part, so "a@b@host:8443" becomes "host:8443" here and "host"
    // after the port is cut.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // An IPv6 literal keeps its colons inside the brackets.
    size_t portColon = authority.rfind(':');
    // In "[a::b]:80" no bracket follows the last colon, so the port goes; in "[a::b]" one does,
    // and the text stays whole.
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        authority = authority.substr(0, portColon);
    }
    return {scheme, std::string(authority)};
}

} // namespace

AppIdentity& AppIdentity::shared() {
    static AppIdentity identity;
    return identity;
}

std::string AppIdentity::fallbackName(std::string_view identifier) {
    std::string_view last;
    std::string_view rest = identifier;
    while (!rest.empty()) {
        size_t dot = rest.find('.');
        std::string_view piece = rest.substr(0, dot);
        // Empty pieces are passed over, so an identifier with a trailing dot, such as
        // "com.example.notes.", still gives "Notes".
        if (!piece.empty()) {
            last = piece;
        }
        // The npos case needs its own branch: npos + 1 wraps to 0, which would start the same text
        // over and never end the loop.
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    // Reached only when the identifier is empty or nothing but dots; it is then returned
    // unchanged.
    if (last.empty()) {
        return std::string(identifier);
    }
    return platform::titlecasedFirstCharacter(last);
}

AppIdentity::Info AppIdentity::bundle(const std::string& identifier) {
    if (auto found = byBundleID_.find(identifier); found != byBundleID_.end()) {
        return found->second;
    }
    std::optional<platform::DesktopEntry> entry = platform::DesktopApplications::withIdentifier(identifier);
    Info info = entry ? identityOfEntry(*entry) : Info{fallbackName(identifier), std::string(genericIcon)};
    byBundleID_.emplace(identifier, info);
    return info;
}

std::optional<AppIdentity::Info> AppIdentity::opening(const std::string& link) {
    auto [scheme, host] = linkSchemeAndHost(link);
    std::string key = host.empty() ? link : host;
    if (auto found = byLinkHost_.find(key); found != byLinkHost_.end()) {
        return found->second;
    }
    std::optional<Info> info;
    if (!scheme.empty()) {
        if (std::optional<platform::DesktopEntry> entry =
                platform::DesktopApplications::schemeHandler(scheme)) {
            info = identityOfEntry(*entry);
        }
    }
    byLinkHost_.emplace(key, info);
    return info;
}

std::optional<AppIdentity::Info> AppIdentity::named(const std::string& name) {
    if (auto found = byName_.find(name); found != byName_.end()) {
        return found->second;
    }
    std::optional<Info> info;
    if (std::optional<platform::DesktopEntry> entry = platform::DesktopApplications::named(name)) {
        // Only the icon comes from the entry; the name stays as asked, so a ".app" ending is not
        // cut here as it is in the other two lookups.
        info = Info{name, identityOfEntry(*entry).icon};
    }
    byName_.emplace(name, info);
    return info;
}

} // namespace tamsel::app

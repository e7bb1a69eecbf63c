/*
 * Sorts a dictation's destination into chat, code, terminal or other, by its web host and its
 * application's identifier. Destination::category tries the host table first, then the three
 * application sets, and the first match decides. Each set is built when it is first needed and
 * shared from then on, unchanged, by all destinations. A category's text form is read and written
 * through a single table, which keeps the two directions in step.
 */
#include "Core/Dictation/Destination/Destination.h"

#include <utility>

#include "Core/Dictation/Destination/ApplicationIdentifiers.h"
#include "Platform/Foundation/RawValues.h"

namespace tamsel {
namespace {

// Both fromRawValue and rawValue read these pairs. A category added to the enumeration needs its
// own pair here, with the array's size raised to fit.
constexpr std::array<std::pair<DestinationCategory::Case, std::string_view>, 4> categoryRawValues{{
    {DestinationCategory::chat, "chat"},
    {DestinationCategory::code, "code"},
    {DestinationCategory::terminal, "terminal"},
    {DestinationCategory::other, "other"},
}};

struct HostCategory {
    std::string_view host;
    DestinationCategory::Case category;
};

constexpr std::array<HostCategory, 15> webHostCategories{{
    {"app.slack.com", DestinationCategory::chat},
    {"teams.microsoft.com", DestinationCategory::chat},
    {"teams.live.com", DestinationCategory::chat},
    {"teams.cloud.microsoft", DestinationCategory::chat},
    {"app.element.io", DestinationCategory::chat},
    {"discord.com", DestinationCategory::chat},
    {"web.whatsapp.com", DestinationCategory::chat},
    {"messages.google.com", DestinationCategory::chat},
    {"chat.google.com", DestinationCategory::chat},
    {"web.telegram.org", DestinationCategory::chat},
    {"github.com", DestinationCategory::code},
    {"gitlab.com", DestinationCategory::code},
    {"bitbucket.org", DestinationCategory::code},
    {"codeberg.org", DestinationCategory::code},
    {"replit.com", DestinationCategory::code},
}};

// The function-local static is built on the first call, which C++ guards against concurrent
// callers. The first list takes identifiers exactly as written; the second must be in lower case.
const ApplicationIdentifiers& chatApplications() {
    static const ApplicationIdentifiers identifiers(
        {"com.tinyspeck.slackmacgap", "com.microsoft.teams2", "com.microsoft.teams", "com.apple.MobileSMS",
         "com.hnc.Discord", "net.whatsapp.WhatsApp", "ru.keepcoder.Telegram",
         "org.whispersystems.signal-desktop", "com.facebook.archon", "com.automattic.beeper.desktop",
         "us.zoom.xos", "im.riot.app", "Mattermost.Desktop", "org.zulip.zulip-electron",
         "com.tencent.xinWeChat", "com.tdesktop.Telegram", "chat.rocket", "com.wearezeta.zclient.mac",
         "com.viber.osx"},
        {"slack", "discord", "signal", "telegramdesktop", "element", "zoom", "teams-for-linux", "mattermost",
         "zulip", "rocket.chat", "wire"});
    return identifiers;
}

// The third list holds a prefix, so "jetbrains-idea" matches without an entry of its own, while
// "code" in the second list matches "Code" but nothing longer.
const ApplicationIdentifiers& codeApplications() {
    static const ApplicationIdentifiers identifiers({"com.todesktop.230313mzl4w4u92",
                                                     "com.microsoft.VSCode",
                                                     "com.microsoft.VSCodeInsiders",
                                                     "com.apple.dt.Xcode",
                                                     "dev.zed.Zed",
                                                     "com.sublimetext.4",
                                                     "com.exafunction.windsurf",
                                                     "sh.paseo.desktop",
                                                     "com.t3tools.t3code",
                                                     "so.stencil.tern",
                                                     "com.ampcode.amp.macos",
                                                     "com.conductor.app",
                                                     "ai.opencode.desktop",
                                                     "dev.kiro.desktop",
                                                     "com.trae.app",
                                                     "com.voideditor.Void",
                                                     "com.rstudio.positron",
                                                     "com.vscodium",
                                                     "com.panic.Nova",
                                                     "com.barebones.bbedit",
                                                     "com.coteditor.CotEditor",
                                                     "com.macromates.TextMate",
                                                     "io.lapce",
                                                     "com.google.android.studio",
                                                     "com.sublimetext.3",
                                                     "com.github.GitHubClient",
                                                     "com.DanPristupov.Fork",
                                                     "com.fournova.Tower3",
                                                     "com.sublimemerge",
                                                     "com.axosoft.gitkraken",
                                                     "com.torusknot.SourceTreeNotMAS"},
                                                    {"code", "vscodium", "cursor", "dev.zed.zed",
                                                     "sublime_text", "sublime_merge", "windsurf", "positron",
                                                     "gitkraken"},
                                                    {"jetbrains-"});
    return identifiers;
}

// No prefixes are given here, so each id must match in full: "foot" does not cover "footclient",
// and both are listed.
const ApplicationIdentifiers& terminalApplications() {
    static const ApplicationIdentifiers identifiers(
        {"com.apple.Terminal", "com.mitchellh.ghostty", "com.googlecode.iterm2", "dev.warp.Warp-Stable",
         "net.kovidgoyal.kitty", "com.github.wez.wezterm", "org.alacritty", "co.zeit.hyper", "org.tabby",
         "com.raphaelamorim.rio", "com.cmuxterm.app", "com.termius-dmg.mac", "com.superset.desktop"},
        // Application ids and, for terminals that set none, window classes.
        {"org.gnome.terminal",
         "gnome-terminal",
         "org.gnome.console",
         "org.kde.konsole",
         "konsole",
         "xterm",
         "uxterm",
         "urxvt",
         "rxvt",
         "rxvt-unicode",
         "xfce4-terminal",
         "lxterminal",
         "com.gexperts.tilix",
         "tilix",
         "terminator",
         "alacritty",
         "kitty",
         "foot",
         "footclient",
         "org.wezfurlong.wezterm",
         "com.mitchellh.ghostty",
         "hyper",
         "tabby",
         "rio"});
    return identifiers;
}

} // namespace

std::optional<DestinationCategory> DestinationCategory::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<DestinationCategory>(categoryRawValues, rawValue);
}

std::string_view DestinationCategory::rawValue() const {
    return platform::raw_values::nameOf(categoryRawValues, value_);
}

Destination::Destination(std::optional<std::string> applicationID, std::optional<std::string> host,
                         std::optional<std::string> textBefore, bool selection, bool retainPeriod,
                         Focus focused)
    : bundleID(std::move(applicationID)), domain(std::move(host)), textBeforeCursor(std::move(textBefore)),
      hasSelection(selection), retainFinalPeriod(retainPeriod), focus(focused) {}

DestinationCategory Destination::category() const {
    if (domain) {
        // A view into `domain`, valid for the loop because nothing here changes that string.
        const std::string_view host = withoutLeadingWWW(*domain);
        for (const HostCategory& entry : webHostCategories) {
            if (entry.host == host) {
                return entry.category;
            }
        }
    }
    // The checks below dereference the identifier, so a destination without one has to leave here,
    // even if it has an unlisted host.
    if (!bundleID) {
        return DestinationCategory::other;
    }
    // The order matters if an identifier is ever put into two sets: chat wins over code, and code
    // over terminal.
    if (chatApplications().contains(*bundleID)) {
        return DestinationCategory::chat;
    }
    // Every JetBrains IDE's bundle identifier starts with its maker's domain.
    if (codeApplications().contains(*bundleID) || bundleID->starts_with("com.jetbrains.")) {
        return DestinationCategory::code;
    }
    if (terminalApplications().contains(*bundleID)) {
        return DestinationCategory::terminal;
    }
    return DestinationCategory::other;
}

// With no default label, compilers can warn when a new enumerator is not handled. Unknown leaves
// the switch and shares the final return, so a value outside the enumeration gets a name as well.
std::string_view focusName(Destination::Focus focus) {
    switch (focus) {
    case Destination::Focus::textField:
        return "textField";
    case Destination::Focus::noTextField:
        return "noTextField";
    case Destination::Focus::unknown:
        break;
    }
    return "unknown";
}

std::string_view withoutLeadingWWW(std::string_view host) {
    if (host.starts_with("www.")) {
        host.remove_prefix(4);
    }
    return host;
}

} // namespace tamsel

#include "Core/Dictation/Destination/Internal/DestinationApplications.h"

#include <algorithm>
#include <array>

namespace tamsel::destination_internal {

const ApplicationIdentifiers& browsers() {
    static const ApplicationIdentifiers identifiers({"com.google.Chrome",
                                                     "com.apple.Safari",
                                                     "company.thebrowser.Browser",
                                                     "com.microsoft.edgemac",
                                                     "com.brave.Browser",
                                                     "org.mozilla.firefox",
                                                     "company.thebrowser.dia",
                                                     "ai.perplexity.comet",
                                                     "com.openai.atlas",
                                                     "com.vivaldi.Vivaldi",
                                                     "com.operasoftware.Opera",
                                                     "app.zen-browser.zen",
                                                     "com.kagi.kagimacOS",
                                                     "net.imput.helium",
                                                     "com.google.Chrome.canary",
                                                     "com.google.Chrome.beta",
                                                     "com.microsoft.edgemac.Beta",
                                                     "com.brave.Browser.beta",
                                                     "com.duckduckgo.macos.browser",
                                                     "org.chromium.Chromium",
                                                     "org.mozilla.firefoxdeveloperedition",
                                                     "org.mozilla.nightly"},
                                                    {"google-chrome", "chromium", "firefox", "firefox-esr",
                                                     "microsoft-edge", "brave-browser", "vivaldi-stable",
                                                     "opera"});
    return identifiers;
}

const ApplicationIdentifiers& passwordManagers() {
    static const ApplicationIdentifiers identifiers(
        {"com.1password.1password", "com.agilebits.onepassword7", "com.bitwarden.desktop",
         "com.apple.keychainaccess", "com.apple.Passwords", "org.keepassxc.keepassxc",
         "com.hicknhacksoftware.MacPass", "com.markmcguill.strongbox.mac", "in.sinew.Enpass-Desktop",
         "me.proton.pass.electron", "com.lastpass.LastPass"},
        {"keepassxc", "bitwarden", "1password", "proton pass", "enpass", "org.gnome.seahorse.application",
         "org.kde.kwalletmanager5"});
    return identifiers;
}

bool isPasswordDomain(std::string_view host) {
    static constexpr std::array<std::string_view, 7> hosts{
        "my.1password.com", "vault.bitwarden.com", "vault.bitwarden.eu", "passwords.google.com",
        "pass.proton.me",   "lastpass.com",        "password-manager",
    };
    return std::ranges::find(hosts, host) != hosts.end();
}

} // namespace tamsel::destination_internal

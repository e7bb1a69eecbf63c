#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel::app {

// Display names and icons of the applications that dictations went to (by identifier), that open
// meeting links and that meetings were recorded from (by name), from the installed desktop entries.
// Every answer, misses included, is kept for the life of the object, so a redraw reads no file. Main
// thread only: the caches have no lock.
class AppIdentity {
public:
    struct Info {
        std::string name;
        // A theme icon name or an image file's path.
        std::string icon;

        friend bool operator==(const Info&, const Info&) = default;
    };

    // The icon of an application that has none of its own.
    static constexpr std::string_view genericIcon = "application-x-executable";

    // The one the views share.
    static AppIdentity& shared();

    // The entry with this file id or window class; else a name made from the identifier's last
    // dot-separated piece ("com.example.fooBar" gives "FooBar") and the generic icon.
    Info bundle(const std::string& identifier);
    // The default application of the link's scheme, keyed by the link's host (the whole link when it has
    // none): links of one host share the first answer.
    std::optional<Info> opening(const std::string& link);
    // The entry whose Name is exactly `name`, answered under that name. The name is only compared, never
    // made into a path.
    std::optional<Info> named(const std::string& name);

    // The name made from an identifier no application has.
    static std::string fallbackName(std::string_view identifier);

private:
    std::map<std::string, Info, std::less<>> byBundleID_;
    std::map<std::string, std::optional<Info>, std::less<>> byLinkHost_;
    std::map<std::string, std::optional<Info>, std::less<>> byName_;
};

} // namespace tamsel::app

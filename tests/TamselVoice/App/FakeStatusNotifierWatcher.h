#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::app::testing {

// The desktop's tray as a program sees it on the session bus: org.kde.StatusNotifierWatcher with a host
// registered, recording the items that register with it. On a connection and a thread of its own. As
// the tray's host would, it opens an item's menu over com.canonical.dbusmenu and clicks its entries.
class FakeStatusNotifierWatcher {
public:
    // One entry of a menu as dbusmenu describes it; the properties a host shows.
    struct MenuEntry {
        int id = 0;
        // The label with its mnemonic marks ("_") as sent.
        std::string label;
        // "standard" or "separator".
        std::string type = "standard";
        bool enabled = true;
        // "submenu" for an entry that opens one.
        std::string childrenDisplay;
        // Each key combination as its key names ("Control", "O").
        std::vector<std::vector<std::string>> shortcut;
    };

    // Null when the fake cannot take the watcher's name on the bus at `address`.
    static std::unique_ptr<FakeStatusNotifierWatcher> start(const std::string& address);
    ~FakeStatusNotifierWatcher();

    // The services (or object paths) named by RegisterStatusNotifierItem, in order.
    std::vector<std::string> registeredItems() const;

    // Opens the menu `parent` (0 the item's own menu) of the item registered as `item` the way a tray
    // shows it: AboutToShow, then GetLayout of its entries. Nothing when the item or its menu does not
    // answer.
    std::optional<std::vector<MenuEntry>> showMenu(const std::string& item, int parent = 0) const;
    // Sends the "clicked" event of an entry; false when the item does not take it.
    bool click(const std::string& item, int id) const;

private:
    struct Connection;
    FakeStatusNotifierWatcher() = default;
    std::unique_ptr<Connection> connection_;
};

} // namespace tamsel::app::testing

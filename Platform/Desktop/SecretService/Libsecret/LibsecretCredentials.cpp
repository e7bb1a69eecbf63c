#include "Platform/Desktop/SecretService/Libsecret/LibsecretCredentials.h"

#include <memory>

#include <libsecret/secret.h>

#include "Platform/Desktop/GLib/GObjectPointer.h"

namespace platform {

namespace {

// Matches on the two attributes alone, not on the schema name, so items stored by other tools count.
const SecretSchema* credentialSchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.tamselvoice.Credential";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

using glib::GObjectUnref;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// The process's shared Secret Service proxy on the session bus. GLib ends the program when that bus
// goes away, unless told otherwise: a lost bus only means no credential here.
std::unique_ptr<SecretService, GObjectUnref> connectedSecretService() {
    GError* error = nullptr;
    const std::unique_ptr<GDBusConnection, GObjectUnref> bus(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    g_clear_error(&error);
    if (!bus || g_dbus_connection_is_closed(bus.get())) {
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    std::unique_ptr<SecretService, GObjectUnref> service(
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    g_clear_error(&error);
    return service;
}

} // namespace

std::optional<std::string> LibsecretCredentials::lookup(std::string_view service, std::string_view account) {
    const auto secrets = connectedSecretService();
    if (!secrets) {
        return std::nullopt;
    }
    const std::string serviceText(service);
    const std::string accountText(account);
    std::unique_ptr<GHashTable, HashTableUnref> attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"),
                        const_cast<char*>(serviceText.c_str()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("account"),
                        const_cast<char*>(accountText.c_str()));

    // Without SECRET_SEARCH_UNLOCK a locked item stays locked: unlocking is what would prompt.
    GError* error = nullptr;
    std::unique_ptr<GList, ItemListFree> items(secret_service_search_sync(
        secrets.get(), credentialSchema(), attributes.get(), SECRET_SEARCH_LOAD_SECRETS, nullptr, &error));
    g_clear_error(&error);
    for (GList* entry = items.get(); entry != nullptr; entry = entry->next) {
        auto* item = static_cast<SecretItem*>(entry->data);
        if (secret_item_get_locked(item)) {
            continue;
        }
        std::unique_ptr<SecretValue, SecretValueUnref> value(secret_item_get_secret(item));
        if (!value) {
            continue;
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        return std::string(bytes, length);
    }
    return std::nullopt;
}

} // namespace platform

// Writes the store benchmark's generated store (2,000 meetings) into a data folder, so
// that the command-line tool can be timed against it as a whole process.
//
//     tamsel_bench_store <data folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sqlite3.h>

#include "bench/Core/GeneratedStore.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path target = folder / tamsel::Store::fileName;
    std::filesystem::create_directories(folder);
    std::filesystem::remove(target);

    const tamsel::bench::GeneratedStore& generated = tamsel::bench::GeneratedStore::shared();
    const std::filesystem::path source =
        generated.store().read([](tamsel::Database& database) { return database.path(); });

    // A consistent copy of everything committed, write-ahead log included.
    sqlite3* connection = nullptr;
    int result = sqlite3_open_v2(source.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    if (result == SQLITE_OK) {
        result = sqlite3_prepare_v2(connection, "VACUUM INTO ?", -1, &statement, nullptr);
    }
    if (result == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, target.c_str(), -1, SQLITE_TRANSIENT);
        result = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    if (result != SQLITE_OK) {
        std::fprintf(stderr, "copying the store failed: %s\n", sqlite3_errmsg(connection));
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return result == SQLITE_OK ? 0 : 1;
}

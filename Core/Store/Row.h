#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Store/DatabaseValue.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

class DecodingError;

// One fetched row, read by column name. The typed reads are strict: a missing column,
// a NULL where a value is required or a value of another type fails with a
// DecodingError naming the column.
class Row {
public:
    Row(std::shared_ptr<const std::vector<std::string>> columnNames, std::vector<DatabaseValue> values);

    const std::vector<std::string>& columnNames() const { return *columnNames_; }
    bool hasColumn(std::string_view column) const;
    const DatabaseValue& operator[](std::string_view column) const;

    bool isNull(std::string_view column) const { return (*this)[column].isNull(); }
    std::string text(std::string_view column) const;
    // The same text without a copy, valid while the row lives.
    std::string_view textView(std::string_view column) const;
    std::optional<std::string> optionalText(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;
    std::optional<std::int64_t> optionalInteger(std::string_view column) const;
    // 0 is false, any other integer true.
    bool boolean(std::string_view column) const;
    // A 16-byte blob.
    platform::UUID uuid(std::string_view column) const;
    // The store's time text.
    platform::Date date(std::string_view column) const;
    std::optional<platform::Date> optionalDate(std::string_view column) const;

    // The error of a typed read of `column` that found a `problem` ("NULL", "expected text"...).
    static DecodingError columnError(std::string_view problem, std::string_view column);

private:
    std::shared_ptr<const std::vector<std::string>> columnNames_;
    std::vector<DatabaseValue> values_;
};

} // namespace tamsel

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvi::test {

// A CSV line's values; the line feed that ends it is not part of the last one.
inline std::vector<std::string> row_fields(std::string_view line) {
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.emplace_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

}  // namespace morvi::test

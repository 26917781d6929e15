// The time of a category lookup, with a short list and with a very long one.
#include <chrono>
#include <cstdio>
#include <string>

#include "engines/UrlTable.h"

int main() {
    using Timer = std::chrono::steady_clock;
    const auto secondsSince = [](Timer::time_point start) {
        return std::chrono::duration<double>(Timer::now() - start).count();
    };
    constexpr int kLookups = 1000000;

    for (const int lines : {1000, 1000000}) {
        std::string list;
        for (int i = 0; i < lines; ++i)
            list += "site" + std::to_string(i) + (i % 4 ? ".example 9\n" : ".example/games/ 9\n");
        ql::UrlTable table;
        auto start = Timer::now();
        table.AddList(list);
        const double loading = secondsSince(start);

        int found = 0;
        start = Timer::now();
        for (int i = 0; i < kLookups; ++i) {
            const std::string url = "http://www.site" + std::to_string(i * 7LL % lines) + ".example/games/index.html";
            found += table.Find(ql::UrlKey(url)).has_value();
        }
        std::printf("%7d lines: loaded in %.2f s, %.0f ns a lookup, %d found\n", lines, loading,
                    secondsSince(start) * 1e9 / kLookups, found);
    }
}

#include <gtest/gtest.h>

#include "protocols/http/HttpHead.h"

namespace ql::test {
namespace {

struct Gathered {
    std::string head;
    size_t left = 0;  ///< of the bytes, what belongs to the rest of the message
    bool done = false;

    bool operator==(const Gathered&) const = default;
};

/// Reads the bytes in pieces that end at the cuts.
Gathered ReadInPieces(std::string_view bytes, std::initializer_list<size_t> cuts) {
    HttpHeadReader reader;
    Gathered gathered;
    size_t at = 0;
    for (const size_t cut : cuts) {
        std::string_view piece = bytes.substr(at, cut - at);
        gathered.done = reader.Read(piece);
        at = cut - piece.size();
        if (gathered.done) break;
    }
    gathered.left = bytes.size() - at;
    gathered.head = reader.Take();
    return gathered;
}

TEST(HttpHeadReader, AHeadEndsAtItsFirstEmptyLineHoweverTheBytesAreCut) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\nbody\r\n\r\n", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n"},
        {"HTTP/1.0 200 OK\nA: b\n\nbody", "HTTP/1.0 200 OK\nA: b\n\n"},
        {"GET / HTTP/1.0\n\r\nrest", "GET / HTTP/1.0\n\r\n"},
        {"GET / HTTP/1.0\r\n\nrest", "GET / HTTP/1.0\r\n\n"},
        // A carriage return alone ends no line, and a line of one is no empty line.
        {"A\r\r\nB\r\rC\r\n\r\r\n\r\nrest", "A\r\r\nB\r\rC\r\n\r\r\n\r\n"},
        {"\r\nx", "\r\n"},
        {"\nx", "\n"},
        {"HTTP/1.1 200 OK\r\nno end", ""},
    };
    for (const auto& [bytes, head] : cases) {
        const Gathered whole = ReadInPieces(bytes, {bytes.size()});
        EXPECT_EQ(whole.head, head.empty() ? bytes : head) << bytes;
        EXPECT_EQ(whole.done, !head.empty()) << bytes;
        for (size_t first = 0; first <= bytes.size(); ++first) {
            for (size_t second = first; second <= bytes.size(); ++second) {
                ASSERT_EQ(ReadInPieces(bytes, {first, second, bytes.size()}), whole) << bytes << first << " " << second;
            }
        }
    }
}

TEST(HttpHeadReader, AHeadWithoutEndIsCutAtItsLimit) {
    const std::string bytes = "GET / HTTP/1.1\r\nCookie: " + std::string(HttpHeadReader::kMaxLength, 'c');
    for (const size_t cut : {size_t{10}, HttpHeadReader::kMaxLength - 1, HttpHeadReader::kMaxLength}) {
        const Gathered gathered = ReadInPieces(bytes, {cut, bytes.size()});
        EXPECT_TRUE(gathered.done);
        EXPECT_EQ(gathered.head, bytes.substr(0, HttpHeadReader::kMaxLength));
        EXPECT_EQ(gathered.left, bytes.size() - HttpHeadReader::kMaxLength);
    }
}

}  // namespace
}  // namespace ql::test

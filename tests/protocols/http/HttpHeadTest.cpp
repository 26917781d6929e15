#include <gtest/gtest.h>

#include "driver/RequestUrl.h"
#include "mail/HeaderSearch.h"
#include "mail/Lines.h"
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

std::optional<std::string> ValueOf(std::optional<std::string_view> afterName) {
    if (!afterName) return std::nullopt;
    return Unfold(TakeFoldedLine(*afterName));
}

TEST(HttpHeadFields, OnePassFindsWhatEachFieldSearchFinds) {
    const std::string_view heads[] = {
        "HTTP/1.1 200 OK\r\nServer: n\r\nContent-Type: text/html\r\nContent-Length: 12000\r\n\r\n<html>",
        "HTTP/1.0 200 OK\ncontent-type: Text/Plain\ntransfer-encoding:chunked\nCONTENT-LENGTH:  7 \n\nbody",
        "Content-Length: 5\r\nContent-Type: a\r\nContent-Length: 6\r\n\r\n",
        " \r\nContent-Length: 3\r\nContent-Type: b\r\n\r\n",
        "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type: text/\r\n html\r\n\tmore\r\nTransfer-Encoding: gzip,\r\n chunked\r\n\r\n",
        "HTTP/1.1 200 OK\r\n\r\nContent-Type: text/html\r\nContent-Length: 1\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length 5\r\nContent-Lengthy: 6\r\nContent-Length : 7\r\nX-Content-Type: a\r\n",
        "HTTP/1.1 200 OK\r\nA\r\n\r\r\nContent-Length: 4\r\nContent-Type:\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type:\r\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Type: x",
        "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length:\r\n\r\n",
        "\n",
        "\t\vContent-Type: a\nContent-Length: 2\n\n",
    };
    for (const std::string_view whole : heads) {
        for (size_t size = 0; size <= whole.size(); ++size) {
            const std::string_view head = whole.substr(0, size);
            const HeadFields fields = FindHeadFields(head);
            ASSERT_EQ(ValueOf(fields.contentType), FindHeaderField(head, "Content-Type:", kHeaderField)) << head;
            ASSERT_EQ(ValueOf(fields.transferEncoding), FindHeaderField(head, "Transfer-Encoding:", kHeaderField))
                << head;
            ASSERT_EQ(fields.contentLength, FindRequestField(head, "Content-Length")) << head;
        }
    }
}

}  // namespace
}  // namespace ql::test

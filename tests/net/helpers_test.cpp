#include <gtest/gtest.h>

#include <vector>

#include "net/NetHelpers.h"

using namespace net;

TEST(SplitUrl, PartsDefaultsAndOddForms) {
    const struct {
        const char *url, *protocol, *user, *password, *host, *port, *path, *query, *target;
    } cases[] = {
        {"http://stat.example/stat/uninstall.php?days=3&prj=P", "http", "", "", "stat.example", "80",
         "/stat/uninstall.php", "days=3&prj=P", "/stat/uninstall.php?days=3&prj=P"},
        {"host.example", "http", "", "", "host.example", "80", "/", "", "/"},
        {"HTTPS://h", "HTTPS", "", "", "h", "443", "/", "", "/"},
        {"https://h:8443/x", "https", "", "", "h", "8443", "/x", "", "/x"},
        {"ftp://h/f", "ftp", "", "", "h", "21", "/f", "", "/f"},
        {"http://:8080/x", "http", "", "", "localhost", "8080", "/x", "", "/x"},
        {"http://user:secret@host.example/a?b", "http", "user", "secret", "host.example", "80", "/a", "b", "/a?b"},
        // Without a "/" after the host there is no user information: the authority splits at its first ":".
        {"http://user:secret@host.example", "http", "", "", "user", "secret@host.example", "/", "", "/"},
        {"http://onlyuser@h/", "http", "onlyuser", "", "h", "80", "/", "", "/"},
        // Blanks around the parts go; the fragment stays in the query.
        {"  http :// h : 81 / p q ?a=1#frag  ", "http", "", "", "h", "81", "/p q", "a=1#frag", "/p q ?a=1#frag"},
    };
    for (const auto& c : cases) {
        UrlParts p;
        EXPECT_EQ(SplitUrl(c.url, p), c.target) << c.url;
        EXPECT_EQ((std::vector<AnsiString>{p.protocol, p.user, p.password, p.host, p.port, p.path, p.query}),
                  (std::vector<AnsiString>{c.protocol, c.user, c.password, c.host, c.port, c.path, c.query}))
            << c.url;
    }
}

TEST(TextHelpers, TokensLineEndsAndBase64) {
    EXPECT_EQ(TextBefore(" a : b ", ":"), "a");
    EXPECT_EQ(TextAfter(" a : b ", ":"), "b");
    EXPECT_EQ(TextAfter("Content-Length:42", " "), "Content-Length:42");
    AnsiString text = "a.b.c";
    EXPECT_EQ(TakeToken(text, "."), "a");
    EXPECT_EQ(text, "b.c");
    text = " padded ";
    EXPECT_EQ(TakeToken(text, "."), "padded");
    EXPECT_EQ(text, "padded");  // trimmed differs from the text, so it stays
    text = "last";
    EXPECT_EQ(TakeToken(text, "."), "last");
    EXPECT_EQ(text, "");

    // The earliest two-byte end wins at the same position.
    const std::tuple<const char*, std::size_t, const char*> ends[] = {
        {"ab\r\ncd", 3, "\r\n"}, {"ab\r", 3, "\r"}, {"ab", 0, ""}, {"x\n\ry", 2, "\n\r"}, {"x\ny\r\n", 2, "\n"}};
    for (const auto& [line, position, end] : ends) {
        AnsiString found = "?";
        EXPECT_EQ(FindLineEnd(line, found), position) << line;
        EXPECT_EQ(found, end) << line;
    }
    const std::pair<std::string, const char*> base64[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [bytes, encoded] : base64) EXPECT_EQ(Base64Encode(bytes), encoded);
}

TEST(SocksHelpers, DottedQuadAndPorts) {
    for (const char* quad : {"127.0.0.1", " 010.0. 0 .255"}) EXPECT_TRUE(IsDottedQuad(quad)) << quad;
    for (const char* other : {"256.0.0.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1..3.4", "+1.2.3.4"})
        EXPECT_FALSE(IsDottedQuad(other)) << other;
    EXPECT_EQ(DottedToBytes("10.1.2.255"), std::string("\x0a\x01\x02\xff", 4));
    // Parts that are no byte: ten digits at most count, modulo 256; anything else is 0.
    EXPECT_EQ(DottedToBytes("x.257.9999999999.00000000001"), std::string("\x00\x01\xff\x00", 4));
    EXPECT_EQ(PackPort(1080), std::string("\x04\x38", 2));
    EXPECT_EQ(UnpackPort(std::string("\x00\x04\x38", 3), 2), 1080);
    EXPECT_EQ(UnpackPort(std::string("\x04", 1), 1), 0);
    EXPECT_EQ(UnpackPort("", 1), 0);
}

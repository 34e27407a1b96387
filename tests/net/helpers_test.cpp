#include <gtest/gtest.h>

#include <vector>

#include "net/NetHelpers.h"

using namespace net;

TEST(SplitUrl, PartsDefaultsAndOddForms) {
    struct Case {
        const char *url, *protocol, *user, *password, *host, *port, *path, *query, *target;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        UrlParts p;
        EXPECT_EQ(SplitUrl(c.url, p), c.target) << c.url;
        EXPECT_EQ((std::vector<AnsiString>{p.protocol, p.user, p.password, p.host, p.port, p.path, p.query}),
                  (std::vector<AnsiString>{c.protocol, c.user, c.password, c.host, c.port, c.path, c.query}))
            << c.url;
    }
}

TEST(TextHelpers, BeforeAfterToken) {
    EXPECT_EQ(TextBefore(" a : b ", ":"), "a");
    EXPECT_EQ(TextAfter(" a : b ", ":"), "b");
    EXPECT_EQ(TextBefore("\tnone\r\n", ":"), "none");
    EXPECT_EQ(TextAfter("Content-Length: 42", " "), "42");
    EXPECT_EQ(TextAfter("Content-Length:42", " "), "Content-Length:42");
    AnsiString text = "a.b.c";
    EXPECT_EQ(TakeToken(text, "."), "a");
    EXPECT_EQ(text, "b.c");
    text = "last";
    EXPECT_EQ(TakeToken(text, "."), "last");
    EXPECT_EQ(text, "");
    text = " padded ";
    EXPECT_EQ(TakeToken(text, "."), "padded");
    EXPECT_EQ(text, "padded");  // trimmed differs from the text, so it stays
}

TEST(FindLineEnd, EarliestTwoByteEndWins) {
    AnsiString end;
    EXPECT_EQ(FindLineEnd("ab\r\ncd", end), 3u);
    EXPECT_EQ(end, "\r\n");
    EXPECT_EQ(FindLineEnd("ab\r", end), 3u);
    EXPECT_EQ(end, "\r");
    EXPECT_EQ(FindLineEnd("ab", end), 0u);
    EXPECT_EQ(end, "");
    EXPECT_EQ(FindLineEnd("x\n\ry", end), 2u);
    EXPECT_EQ(end, "\n\r");
    EXPECT_EQ(FindLineEnd("x\ny\r\n", end), 2u);
    EXPECT_EQ(end, "\n");
}

TEST(Base64, Rfc4648Vectors) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode(std::string("\xff\xfe\x00", 3)), "//4A");
    EXPECT_EQ(Base64Encode("user:secret"), "dXNlcjpzZWNyZXQ=");
}

TEST(SocksHelpers, DottedQuadAndPorts) {
    EXPECT_TRUE(IsDottedQuad("127.0.0.1"));
    EXPECT_TRUE(IsDottedQuad(" 010.0. 0 .255"));
    EXPECT_FALSE(IsDottedQuad("256.0.0.1"));
    EXPECT_FALSE(IsDottedQuad("1.2.3"));
    EXPECT_FALSE(IsDottedQuad("1.2.3.4.5"));
    EXPECT_FALSE(IsDottedQuad("a.b.c.d"));
    EXPECT_FALSE(IsDottedQuad("1..3.4"));
    EXPECT_EQ(DottedToBytes("10.1.2.255"), std::string("\x0a\x01\x02\xff", 4));
    EXPECT_EQ(DottedToBytes("x.1.2.3"), std::string("\x00\x01\x02\x03", 4));
    EXPECT_EQ(PackPort(1080), std::string("\x04\x38", 2));
    EXPECT_EQ(UnpackPort(std::string("\x00\x04\x38", 3), 2), 1080);
    EXPECT_EQ(UnpackPort(std::string("\x04", 1), 1), 0);
    EXPECT_EQ(UnpackPort("", 1), 0);
}

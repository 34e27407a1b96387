#include <gtest/gtest.h>

#include "net/NetHelpers.h"

using namespace net;

namespace {

struct Split {
    AnsiString target;
    UrlParts parts;
};

Split SplitOf(const char* url) {
    Split split;
    split.target = SplitUrl(url, split.parts);
    return split;
}

}  // namespace

TEST(SplitUrl, ReportUrlAndDefaults) {
    Split s = SplitOf("http://stat.example/stat/uninstall.php?days=3&prj=P&os=W&reason=R");
    EXPECT_EQ(s.parts.protocol, "http");
    EXPECT_EQ(s.parts.host, "stat.example");
    EXPECT_EQ(s.parts.port, "80");
    EXPECT_EQ(s.parts.path, "/stat/uninstall.php");
    EXPECT_EQ(s.parts.query, "days=3&prj=P&os=W&reason=R");
    EXPECT_EQ(s.target, "/stat/uninstall.php?days=3&prj=P&os=W&reason=R");
    EXPECT_EQ(s.parts.user, "");

    s = SplitOf("host.example");
    EXPECT_EQ(s.parts.protocol, "http");
    EXPECT_EQ(s.parts.host, "host.example");
    EXPECT_EQ(s.parts.port, "80");
    EXPECT_EQ(s.parts.path, "/");
    EXPECT_EQ(s.target, "/");
}

TEST(SplitUrl, PortsByProtocolAndExplicit) {
    EXPECT_EQ(SplitOf("https://h/").parts.port, "443");
    EXPECT_EQ(SplitOf("HTTPS://h").parts.port, "443");
    EXPECT_EQ(SplitOf("https://h:8443/x").parts.port, "8443");
    EXPECT_EQ(SplitOf("ftp://h/f").parts.port, "21");
    Split s = SplitOf("http://:8080/x");
    EXPECT_EQ(s.parts.host, "localhost");
    EXPECT_EQ(s.parts.port, "8080");
}

TEST(SplitUrl, UserInformation) {
    Split s = SplitOf("http://user:secret@host.example/a?b");
    EXPECT_EQ(s.parts.user, "user");
    EXPECT_EQ(s.parts.password, "secret");
    EXPECT_EQ(s.parts.host, "host.example");
    EXPECT_EQ(s.target, "/a?b");

    // Without a "/" after the host there is no user information: the authority splits at its first ":".
    s = SplitOf("http://user:secret@host.example");
    EXPECT_EQ(s.parts.user, "");
    EXPECT_EQ(s.parts.host, "user");
    EXPECT_EQ(s.parts.port, "secret@host.example");

    s = SplitOf("http://onlyuser@h/");
    EXPECT_EQ(s.parts.user, "onlyuser");
    EXPECT_EQ(s.parts.password, "");
}

TEST(SplitUrl, BlanksTrimmedFragmentKept) {
    Split s = SplitOf("  http :// h : 81 / p q ?a=1#frag  ");
    EXPECT_EQ(s.parts.protocol, "http");
    EXPECT_EQ(s.parts.host, "h");
    EXPECT_EQ(s.parts.port, "81");
    EXPECT_EQ(s.target, "/p q ?a=1#frag");
    EXPECT_EQ(s.parts.path, "/p q");
    EXPECT_EQ(s.parts.query, "a=1#frag");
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

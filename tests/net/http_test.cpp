#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "net/HttpClient.h"

using nettest::Connection;
using nettest::LoopbackServer;
using nettest::Stopwatch;

namespace {

using Lines = std::vector<AnsiString>;

// A server that reads one request head and answers with the given bytes, then closes.
LoopbackServer::Handler Reply(std::string response) {
    return [response](Connection& c) {
        if (c.ReadHead()) c.Send(response);
    };
}

// Short limits for tests; the client itself keeps the defaults otherwise.
void Quick(THttpClient& client, int timeoutMs = 1000) { client.TimeoutMs = timeoutMs; }

}  // namespace

TEST(FetchText, WireExampleIsByteExact) {
    LoopbackServer server([](Connection& c) {
        if (!c.ReadHead()) return;
        c.Send("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nOK\r\n");
        c.WaitClosed();  // the client closes after the body
    });
    Lines lines{"old"};
    Stopwatch watch;
    EXPECT_TRUE(FetchText(server.Url("/stat/uninstall.php?days=3&prj=A%20B"), lines, 3000));
    EXPECT_EQ(lines, Lines{"OK"});
    EXPECT_EQ(server.Received().at(0), "GET /stat/uninstall.php?days=3&prj=A%20B HTTP/1.0\r\nHost: 127.0.0.1:" +
                                           server.Port() + "\r\n\r\n");
    EXPECT_LT(watch.Ms(), 2000);
}

TEST(FetchText, RefusedConnectionIsFalseWithEmptyList) {
    std::string port;
    { LoopbackServer gone([](Connection&) {}); port = gone.Port(); }
    Lines lines{"old"};
    EXPECT_FALSE(FetchText("http://127.0.0.1:" + port + "/", lines, 1000));
    EXPECT_TRUE(lines.empty());
}

TEST(FetchText, SilentOrClosingServerGivesOneEmptyLine) {
    LoopbackServer silent([](Connection& c) {
        c.ReadHead();
        c.WaitClosed(3000);
    });
    Lines lines;
    Stopwatch watch;
    EXPECT_TRUE(FetchText(silent.Url(), lines, 300));
    EXPECT_EQ(lines, Lines{""});
    EXPECT_LT(watch.Ms(), 1000);  // the overall limit, not twice the wait

    LoopbackServer closing([](Connection& c) { c.ReadHead(); });
    EXPECT_TRUE(FetchText(closing.Url(), lines, 3000));
    EXPECT_EQ(lines, Lines{""});
}

TEST(HttpClient, RequestHeadVariants) {
    LoopbackServer server([](Connection& c) {
        if (c.ReadHead()) c.Send("HTTP/1.0 200 OK\r\n\r\n");
    });
    THttpClient client;
    Quick(client);
    // A URL without path, with user information, and with the caller's own lines.
    client.HeaderLines = {"X-One: 1", "X-Two: 2"};
    EXPECT_TRUE(client.Execute("get", "http://127.0.0.1:" + server.Port()));
    // After a request HeaderLines holds the response; a caller starts the next request afresh.
    client.HeaderLines.clear();
    EXPECT_TRUE(client.Execute("GET", "http://127.0.0.1:" + server.Port() + "/a b?c"));
    client.HeaderLines.clear();
    client.KeepConnection = false;
    EXPECT_TRUE(client.Execute("GET", "http://user:secret@127.0.0.1:" + server.Port() + "/p"));
    client.HeaderLines.clear();
    client.KeepConnection = true;
    EXPECT_TRUE(client.Execute("options", "http://127.0.0.1:" + server.Port() + "/*"));

    auto received = server.Received(4);
    ASSERT_EQ(received.size(), 4u);
    std::string host = "Host: 127.0.0.1:" + server.Port() + "\r\n";
    EXPECT_EQ(received[0], "GET / HTTP/1.0\r\n" + host + "X-One: 1\r\nX-Two: 2\r\n\r\n");
    EXPECT_EQ(received[1], "GET /a b?c HTTP/1.0\r\n" + host + "\r\n");
    EXPECT_EQ(received[2], "GET /p HTTP/1.0\r\n" + host +
                               "Authorization: Basic dXNlcjpzZWNyZXQ=\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(received[3], "OPTIONS * HTTP/1.0\r\n" + host + "\r\n");
}

TEST(HttpClient, ProxyFormsAndPort80) {
    LoopbackServer proxy([](Connection& c) {
        if (c.ReadHead()) c.Send("HTTP/1.0 200 OK\r\n\r\nvia proxy");
    });
    THttpClient client;
    Quick(client);
    client.ProxyServer = "127.0.0.1";
    client.ProxyServerPort = proxy.Port();
    EXPECT_TRUE(client.Execute("GET", "http://site.example/a?b"));
    EXPECT_EQ(client.Body, "via proxy");
    client.HeaderLines.clear();
    client.Body.clear();  // the last response's body would go out as a request body
    client.ProxyUserName = "pu";
    client.ProxyPassword = "pp";
    EXPECT_TRUE(client.Execute("GET", "http://u:p@site.example:8080/"));
    auto received = proxy.Received(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], "GET http://site.example:80/a?b HTTP/1.0\r\nHost: site.example\r\n\r\n");
    EXPECT_EQ(received[1],
              "GET http://site.example:8080/ HTTP/1.0\r\nHost: site.example:8080\r\n"
              "Proxy-Authorization: Basic cHU6cHA=\r\nAuthorization: Basic dTpw\r\n\r\n");
    EXPECT_EQ(client.ConnectHost, "127.0.0.1");
}

TEST(HttpClient, Version09SendsOnlyTheRequestLine) {
    LoopbackServer server([](Connection& c) {
        if (c.ReadUntil("\r\n")) c.Send("raw body\n");
    });
    THttpClient client;
    Quick(client);
    client.HttpVersion = "0.9";
    client.HeaderLines = {"X-Ignored: 1"};
    EXPECT_TRUE(client.Execute("GET", server.Url("/old")));
    EXPECT_EQ(server.Received().at(0), "GET /old\r\n");
    EXPECT_EQ(client.StatusCode, 0);
    EXPECT_EQ(client.Body, "raw body\r\n");
}

TEST(HttpClient, RequestBodyAndExpectContinue) {
    LoopbackServer server([](Connection& c) {
        if (!c.ReadHead()) return;
        if (c.Received().find("Expect: 100-continue") != std::string::npos) {
            c.Send("HTTP/1.1 100 Continue\r\n\r\n");
            if (!c.ReadUntil("\r\n\r\nbody")) return;
            c.Send("HTTP/1.1 201 Created\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        } else {
            c.ReadUntil("\r\n\r\nbody");
            c.Send("HTTP/1.0 200 OK\r\n\r\n");
        }
    });
    THttpClient client;
    Quick(client);
    client.Body = "body";
    client.ContentType = "text/plain";
    EXPECT_TRUE(client.Execute("post", server.Url("/f")));
    client.HeaderLines.clear();
    client.Body = "body";
    client.HttpVersion = "1.1";
    EXPECT_TRUE(client.Execute("POST", server.Url("/f")));
    EXPECT_EQ(client.StatusCode, 201);
    EXPECT_EQ(client.Body, "ok");
    auto received = server.Received(2);
    ASSERT_EQ(received.size(), 2u);
    std::string host = "Host: 127.0.0.1:" + server.Port() + "\r\n";
    EXPECT_EQ(received[0], "POST /f HTTP/1.0\r\n" + host + "Content-Type: text/plain\r\nContent-Length: 4\r\n\r\nbody");
    EXPECT_EQ(received[1], "POST /f HTTP/1.1\r\n" + host +
                               "Content-Type: text/html\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\nbody");
}

TEST(HttpClient, FinalStatusInsteadOfContinueKeepsTheBody) {
    LoopbackServer server([](Connection& c) {
        if (c.ReadHead()) c.Send("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\n\r\n");
        c.WaitClosed(500);
    });
    THttpClient client;
    Quick(client);
    client.HttpVersion = "1.1";
    client.Body = "never sent";
    EXPECT_TRUE(client.Execute("PUT", server.Url("/x")));
    EXPECT_EQ(client.StatusCode, 417);
    EXPECT_EQ(client.StatusText, "Expectation Failed");
    EXPECT_EQ(server.Received().at(0).find("never sent"), std::string::npos);
}

struct BodyCase {
    const char* name;
    const char* method;
    std::string response;
    std::string body;
    TBodyMode mode;
};

class BodyModes : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyModes, ReadAsDeclared) {
    const BodyCase& c = GetParam();
    LoopbackServer server([&c](Connection& conn) {
        if (!conn.ReadHead()) return;
        conn.Send(c.response);
        conn.WaitClosed(1500);  // the client must end by itself, not by our close
    });
    THttpClient client;
    Quick(client, 3000);
    Stopwatch watch;
    EXPECT_TRUE(client.Execute(c.method, server.Url("/")));
    EXPECT_EQ(client.Body, c.body);
    EXPECT_EQ(client.BodyMode, c.mode);
    EXPECT_LT(watch.Ms(), 1200);
}

INSTANTIATE_TEST_SUITE_P(
    Http, BodyModes,
    ::testing::Values(
        BodyCase{"Length", "GET", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOKextra", "OK", TBodyMode::ByLength},
        BodyCase{"Chunked", "GET",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nOK\r\n3\r\n!!!\r\n0\r\n\r\n", "OK!!!",
                 TBodyMode::Chunked},
        BodyCase{"ChunkExtensionEnds", "GET",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nOK\r\n3;ext=1\r\nabc\r\n0\r\n\r\n", "OK",
                 TBodyMode::Chunked},
        BodyCase{"ChunkedAfterLength", "GET",
                 "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nOK\r\n0\r\n\r\n", "OK",
                 TBodyMode::Chunked},
        BodyCase{"LengthAfterChunked", "GET",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n2\r\nOK\r\n0\r\n\r\n", "2\r\n",
                 TBodyMode::ByLength},
        BodyCase{"Head", "HEAD", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK", "", TBodyMode::ByLength},
        BodyCase{"NoContent", "GET", "HTTP/1.0 204 No Content\r\n\r\nOK", "", TBodyMode::UntilClose},
        BodyCase{"NotModified", "GET", "HTTP/1.0 304 Not Modified\r\nContent-Length: 2\r\n\r\nOK", "",
                 TBodyMode::ByLength}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, BodyUntilCloseAndUnrecognisedLength) {
    LoopbackServer server(Reply("HTTP/1.0 200 OK\r\nContent-Length:2\r\nContent-Type: text/plain; charset=x\r\n\r\nOK and more"));
    THttpClient client;
    Quick(client);
    EXPECT_TRUE(client.Execute("GET", server.Url()));
    EXPECT_EQ(client.BodyMode, TBodyMode::UntilClose);
    EXPECT_EQ(client.Body, "OK and more");
    EXPECT_EQ(client.ContentType, "text/plain; charset=x");
    EXPECT_EQ(client.HeaderLines,
              (Lines{"HTTP/1.0 200 OK", "Content-Length:2", "Content-Type: text/plain; charset=x", ""}));
}

TEST(HttpClient, StatusLineForms) {
    THttpClient client;
    client.ParseStatusLine("HTTP/1.0 200 OK");
    EXPECT_EQ(client.StatusCode, 200);
    EXPECT_EQ(client.StatusText, "OK");
    client.ParseStatusLine("HTTP/1.1 404");
    EXPECT_EQ(client.StatusCode, 404);
    EXPECT_EQ(client.StatusText, "");
    client.ParseStatusLine("HTTP/1.1 abc Whatever it is");
    EXPECT_EQ(client.StatusCode, 0);
    EXPECT_EQ(client.StatusText, "Whatever it is");

    LoopbackServer lower(Reply("\r\nhttp/1.0 503 Service Unavailable\r\n\r\nbusy"));
    Quick(client);
    EXPECT_TRUE(client.Execute("GET", lower.Url()));
    EXPECT_EQ(client.StatusCode, 503);
    EXPECT_EQ(client.StatusText, "Service Unavailable");
    EXPECT_EQ(client.Body, "busy");
}

TEST(HttpClient, ReplyWithoutStatusLine) {
    LoopbackServer server(Reply("OK\nsecond\r\n"));
    Lines lines;
    EXPECT_TRUE(FetchText(server.Url(), lines, 2000));
    EXPECT_EQ(lines, (Lines{"OK", "second"}));
    THttpClient client;
    Quick(client);
    LoopbackServer again(Reply("OK\nsecond\r\n"));
    EXPECT_TRUE(client.Execute("GET", again.Url()));
    EXPECT_EQ(client.StatusCode, 0);
    EXPECT_TRUE(client.HeaderLines.empty());
    EXPECT_EQ(client.Body, "OK\r\nsecond\r\n");
}

TEST(HttpClient, HeadersCutByTimeOutAndBodyByClose) {
    LoopbackServer server([](Connection& c) {
        if (c.ReadHead()) c.Send("HTTP/1.0 200 OK\r\nX-A: 1\r\n");
        c.WaitClosed(2000);
    });
    THttpClient client;
    Quick(client, 300);
    EXPECT_TRUE(client.Execute("GET", server.Url()));
    EXPECT_EQ(client.HeaderLines, (Lines{"HTTP/1.0 200 OK", "X-A: 1", ""}));
    EXPECT_EQ(client.StatusCode, 200);

    LoopbackServer cut([](Connection& c) {
        if (c.ReadHead()) c.Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n12345");
    });
    client.HeaderLines.clear();
    EXPECT_TRUE(client.Execute("GET", cut.Url()));
    EXPECT_EQ(client.Body, "12345");  // only what arrived; nothing made up
}

TEST(HttpClient, FailureKeepsCallerLinesAndStatus500) {
    std::string port;
    { LoopbackServer gone([](Connection&) {}); port = gone.Port(); }
    THttpClient client;
    client.HeaderLines = {"X-Mine: 1"};
    client.Body = "payload";
    EXPECT_FALSE(client.Execute("POST", "http://127.0.0.1:" + port + "/"));
    EXPECT_EQ(client.StatusCode, 500);
    EXPECT_EQ(client.HeaderLines, Lines{"X-Mine: 1"});
    EXPECT_EQ(client.Body, "payload");
}

TEST(HttpClient, KeepAliveReusesAndRecoversTheConnection) {
    LoopbackServer server([](Connection& c) {
        if (!c.ReadHead()) return;
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none");
        std::size_t first = c.Received().size();
        if (!c.ReadUntil("\r\n\r\n", 3000, first)) return;
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo");
        // Then the server drops the connection; the third request must open a new one.
    });
    THttpClient client;
    Quick(client);
    client.HttpVersion = "1.1";
    EXPECT_TRUE(client.Execute("GET", server.Url("/1")));
    EXPECT_EQ(client.Body, "one");
    EXPECT_EQ(client.LivePort, server.Port());
    client.HeaderLines.clear();
    EXPECT_TRUE(client.Execute("GET", server.Url("/2")));
    EXPECT_EQ(client.Body, "two");
    auto received = server.Received(1);  // the first connection is over
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].find("GET /2 HTTP/1.1"), std::string::npos);
    client.HeaderLines.clear();
    EXPECT_TRUE(client.Execute("GET", server.Url("/3")));
    EXPECT_EQ(client.Body, "one");
    EXPECT_EQ(server.Connections(), 2);
}

TEST(HttpClient, HttpsFailsRatherThanSendingClearTextOrWaitingPastTheLimit) {
    LoopbackServer mute([](Connection& c) { c.WaitClosed(3000); });
    THttpClient client;
    Quick(client, 300);
    client.Socket.SetTlsEnabled(true);
    bool haveTls = client.Socket.TlsEnabled();
    client.Socket.SetTlsEnabled(false);
    Stopwatch watch;
    bool sent = client.Execute("GET", "https://127.0.0.1:" + mute.Port() + "/");
    // With a TLS library the handshake with a mute server ends after TimeoutMs; without one nothing is sent.
    EXPECT_FALSE(sent);
    EXPECT_EQ(client.Socket.ErrorCode, haveTls ? 10060 : 10043);
    EXPECT_LT(watch.Ms(), 2000);
}

TEST(SplitTextLines, AllLineEnds) {
    Lines lines;
    SplitTextLines("a\r\nb\nc\rd", lines);
    EXPECT_EQ(lines, (Lines{"a", "b", "c", "d"}));
    SplitTextLines("OK\r\n", lines);
    EXPECT_EQ(lines, Lines{"OK"});
    SplitTextLines("\r\n", lines);
    EXPECT_EQ(lines, Lines{""});
    SplitTextLines("", lines);
    EXPECT_TRUE(lines.empty());
    SplitTextLines("a\n\nb", lines);
    EXPECT_EQ(lines, (Lines{"a", "", "b"}));
}

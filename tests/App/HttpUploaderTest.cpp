/*
 * Runs the uploader against small servers on the loopback address and checks the bytes it sends
 * and the state in which an upload ends. The offline tests drive the form builder, the URL
 * splitter and the reply parser directly, without a socket. The network tests give the uploader
 * fields and a URL, call Start, which returns while the upload is still running, and then Wait,
 * which blocks until the final state is known. Request, reply and status code are compared after
 * Wait, when nothing is in flight any more.
 */
#include "App/HttpUploader.h"

#include "Support/HttpUploadTestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <climits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using LoopbackServer = HttpUploadTestServer;

// Copies by length, not up to a terminator, so zero bytes in a binary field survive. A null body
// becomes an empty string.
std::string BodyText(HttpUploader& uploader) {
    int length = 0;
    const std::uint8_t* body = uploader.GetBody(length);
    return body == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(body), length);
}

// Two text fields and a binary file field, the way the results screen fills the form.
void AddScoreFields(HttpUploader& uploader) {
    // Starting from an empty form gives the same three fields whatever the uploader held before.
    uploader.ClearFields();
    ASSERT_TRUE(uploader.AddField("key", "", "1234567", 7));
    ASSERT_TRUE(uploader.AddField("user", "", "pilot", 5));
    // The zero byte would cut the field short if it were treated as text, and CR, LF and a dash
    // look like the start of a boundary line. There is no terminator, so sizeof gives exactly 7.
    const char replay[] = {'Q', 'F', '\0', '\r', '\n', '-', '\xff'};
    ASSERT_TRUE(uploader.AddField("replay", "score.qfrep", replay, sizeof replay));
}

TEST(HttpUploaderTest, BodyIsAWellFormedMultipartForm) {
    HttpUploader uploader;
    AddScoreFields(uploader);
    const std::string body = BodyText(uploader);
    const std::string b = uploader.GetBoundary();
    ASSERT_EQ(b.substr(0, 2), "--");
    // Each part starts with the boundary line, and the CR LF after its data belongs to the
    // delimiter, not to the field. The last boundary carries two more dashes to close the form.
    // The replay bytes are built with an explicit length of 7, because the literal has a zero byte
    // in its middle.
    const std::string expected =
        b + "\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\n1234567\r\n" + b +
        "\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\npilot\r\n" + b +
        "\r\nContent-Disposition: form-data; name=\"replay\"; filename=\"score.qfrep\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        std::string("QF\0\r\n-\xff", 7) + "\r\n" + b + "--\r\n";
    EXPECT_EQ(body, expected);
}

TEST(HttpUploaderTest, AddingAFieldAfterABuildRebuildsAndClearingLeavesNothingToSend) {
    HttpUploader uploader;
    AddScoreFields(uploader);
    const std::string first = BodyText(uploader);
    // The body has already been built once here, so a cached copy must be dropped for the new
    // field to appear.
    ASSERT_TRUE(uploader.AddField("extra", "", "x", 1));
    const std::string second = BodyText(uploader);
    EXPECT_GT(second.size(), first.size());
    EXPECT_NE(second.find("name=\"extra\"\r\n\r\nx\r\n"), std::string::npos);

    uploader.ClearFields();
    // Starting at -1 makes the 0 below proof that GetBody writes the length even when it returns
    // null.
    int length = -1;
    EXPECT_EQ(uploader.GetBody(length), nullptr);
    EXPECT_EQ(length, 0);
    // With no fields Start refuses and the state stays idle, so there is no upload to wait for.
    EXPECT_FALSE(uploader.Start());
    EXPECT_EQ(uploader.GetState(), HttpUploader::kIdle);
}

TEST(HttpUploaderTest, StatusCodeIsTheNumberAfterTheFirstBlank) {
    // A status of 0 stands for no usable reply. The digits must form a short number: 2000 and the
    // twenty nines both give 0 instead of a truncated or overflowed value. Bare LF line ends are
    // accepted as well as CR LF, but the blank line that closes the headers is required.
    const struct {
        std::string reply;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 200},
        {"HTTP/1.0 500 Internal Server Error\r\nServer: x\r\nContent-Length: 0\r\n\r\nbody", 500},
        {"HTTP/1.0 200\n\n", 200},
        {"", 0},
        {"HTTP/1.1", 0},
        {"HTTP/1.1 ", 0},
        {"HTTP/1.1 abc", 0},
        {"HTTP/1.1 99999999999999999999", 0},
        // Only a well-formed status line and header lines count as a reply.
        {"HTTP/1.0 500 Internal Server Error", 0},
        {"HTTP/1.1 200 OK\r\n\x01\xff\x00junk\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nno colon here\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nServer: x\r\n", 0},
        {"HTTP/1.1 2000 OK\r\n\r\n", 0},
        {"XTTP/1.1 200 OK\r\n\r\n", 0},
    };
    for (const auto& c : cases) {
        HttpUploader uploader;
        uploader.StoreReply(reinterpret_cast<const std::uint8_t*>(c.reply.data()),
                            static_cast<int>(c.reply.size()));
        EXPECT_EQ(uploader.GetStatusCode(), c.status) << c.reply;
    }
    // A reply is not terminated: digits right at its end are not read beyond it.
    const std::string cut = "HTTP/1.1 2009";
    // Twelve of the 13 characters are passed, so the 9 lies just past the end and reading on would
    // give 2009. This call accepts a status line without a line end, which StoreReply followed by
    // GetStatusCode turns into 0, so the two paths are not equally strict.
    EXPECT_EQ(
        HttpUploader::ParseStatusCode(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size() - 1),
        200);
}

TEST(HttpUploaderTest, UrlsSplitIntoHostPortAndPathOrAreRefused) {
    const struct {
        std::string url;
        bool usable;
        std::string host;
        int port;
        std::string path;
    } cases[] = {
        {"http://rank.example.net/cgi/upload.cgi", true, "rank.example.net", 80, "/cgi/upload.cgi"},
        {"HTTP://10.0.0.2:8080/up", true, "10.0.0.2", 8080, "/up"},
        {"http://rank.example.net", true, "rank.example.net", 80, "/"},
        {"", false, "", 0, ""},
        {"http://", false, "", 0, ""},
        {"https://rank.example.net/", false, "", 0, ""},
        {"http://:80/", false, "", 0, ""},
        {"http://host:0/", false, "", 0, ""},
        {"http://host:65536/", false, "", 0, ""},
        {"http://host:8o/", false, "", 0, ""},
        {"http://ho\r\nst/", false, "", 0, ""},
        {"http://host/a b", false, "", 0, ""},
        {"http://host/a\r\nX-Injected: 1", false, "", 0, ""},
        {"http://host/" + std::string(HttpUploader::kUrlLimit, 'a'), false, "", 0, ""},
    };
    for (const auto& c : cases) {
        HttpUploader::Address address;
        // A wrong verdict stops the test here, before the parts of an address that may not have
        // been filled in are compared.
        ASSERT_EQ(HttpUploader::SplitUrl(c.url, address), c.usable) << c.url;
        if (c.usable) {
            EXPECT_EQ(address.host, c.host);
            EXPECT_EQ(address.port, c.port);
            EXPECT_EQ(address.path, c.path);
        }
    }
}

TEST(HttpUploaderTest, SendsTheRequestAndKeepsTheStatusOfTheReply) {
    // Completed means that the exchange ran to its end, not that the server agreed: a 500 and an
    // empty reply both end in this state. The caller has to look at the status code to tell them
    // apart.
    const struct {
        LoopbackServer::Answer answer;
        std::string reply;
        int state;
        int status;
    } cases[] = {
        {LoopbackServer::Answer::Reply, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK",
         HttpUploader::kCompleted, 200},
        {LoopbackServer::Answer::Reply, "HTTP/1.0 500 Internal Server Error\r\n\r\n",
         HttpUploader::kCompleted, 500},
        // The server hangs up without a word: the exchange completed with an empty reply.
        {LoopbackServer::Answer::CloseWithoutReply, "", HttpUploader::kCompleted, 0},
    };
    for (const auto& c : cases) {
        LoopbackServer server;
        ASSERT_TRUE(server.IsListening());
        server.Serve(c.answer, c.reply);
        HttpUploader uploader;
        AddScoreFields(uploader);
        uploader.SetUrl(server.Url("/rank/upload.cgi"));
        ASSERT_TRUE(uploader.Start());
        EXPECT_EQ(uploader.Wait(), c.state);
        EXPECT_EQ(uploader.GetStatusCode(), c.status);

        const std::string body = BodyText(uploader);
        // GetBoundary includes the two dashes that introduce a part, while the header parameter
        // names the boundary without them, hence substr(2). Content-Length counts the whole form,
        // including the closing boundary line.
        const std::string expectedHeader =
            "POST /rank/upload.cgi HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
            "\r\nConnection: close\r\nContent-Type: multipart/form-data; boundary=" +
            uploader.GetBoundary().substr(2) + "\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n";
        EXPECT_EQ(server.header, expectedHeader);
        EXPECT_EQ(server.body, body);
    }
}

TEST(HttpUploaderTest, ReplyOfTheLimitIsKeptOneByteMoreFailsTheReceive) {
    for (const int size : {HttpUploader::kReplyLimit, HttpUploader::kReplyLimit + 1}) {
        std::string reply = "HTTP/1.0 200 OK\r\n\r\n";
        // The limit covers header and body together: the 19 header characters are padded with 'r'
        // until the whole reply has exactly the wanted size.
        reply.resize(static_cast<std::size_t>(size), 'r');
        LoopbackServer server;
        ASSERT_TRUE(server.IsListening());
        server.Serve(LoopbackServer::Answer::Reply, reply);
        HttpUploader uploader;
        AddScoreFields(uploader);
        uploader.SetUrl(server.Url("/"));
        ASSERT_TRUE(uploader.Start());
        if (size == HttpUploader::kReplyLimit) {
            EXPECT_EQ(uploader.Wait(), HttpUploader::kCompleted);
            EXPECT_EQ(uploader.GetReply().size(), static_cast<std::size_t>(size));
            EXPECT_EQ(uploader.GetStatusCode(), 200);
        } else {
            // A reply over the limit is dropped whole, not cut to the limit, so nobody can take a
            // partial reply for a full one.
            EXPECT_EQ(uploader.Wait(), HttpUploader::kReceiveFailed);
            EXPECT_TRUE(uploader.GetReply().empty());
        }
    }
}

TEST(HttpUploaderTest, SecondStartIsRefusedWhileTheFirstRuns) {
    LoopbackServer server;
    ASSERT_TRUE(server.IsListening());
    // The last argument holds the reply back until Release, which keeps the upload running for as
    // long as the checks need.
    server.Serve(LoopbackServer::Answer::Reply, "HTTP/1.0 200 OK\r\n\r\n", true);
    HttpUploader uploader;
    AddScoreFields(uploader);
    uploader.SetUrl(server.Url("/"));
    ASSERT_TRUE(uploader.Start());
    // Once the request has arrived the uploader can only be waiting for the reply, so the state
    // checked next does not depend on timing.
    server.WaitForRequest();
    EXPECT_EQ(uploader.GetState(), HttpUploader::kRunning);
    EXPECT_FALSE(uploader.Start());
    EXPECT_EQ(uploader.GetState(), HttpUploader::kRunning);
    server.Release();
    // The refused Start has not disturbed the first upload, which still receives its reply.
    EXPECT_EQ(uploader.Wait(), HttpUploader::kCompleted);
    EXPECT_EQ(uploader.GetStatusCode(), 200);
}

TEST(HttpUploaderTest, AbortEndsAWaitingUploadAndForgetsBodyAndReply) {
    LoopbackServer server;
    ASSERT_TRUE(server.IsListening());
    server.Serve(LoopbackServer::Answer::Reply, "HTTP/1.0 200 OK\r\n\r\n", true);
    HttpUploader uploader;
    AddScoreFields(uploader);
    uploader.SetUrl(server.Url("/"));
    ASSERT_TRUE(uploader.Start());
    server.WaitForRequest();
    // The server is still holding its reply, so Wait can return here only because the abort
    // interrupts the receive.
    uploader.Abort();
    EXPECT_EQ(uploader.Wait(), HttpUploader::kAborted);
    EXPECT_TRUE(uploader.GetReply().empty());
    server.Release();

    // The old abort does not reach the next upload.
    LoopbackServer next;
    ASSERT_TRUE(next.IsListening());
    next.Serve(LoopbackServer::Answer::Reply, "HTTP/1.0 200 OK\r\n\r\n");
    uploader.SetUrl(next.Url("/"));
    // No fields are added again. Start refuses an empty form, so its success shows that the fields
    // outlive the abort.
    ASSERT_TRUE(uploader.Start());
    EXPECT_EQ(uploader.Wait(), HttpUploader::kCompleted);
}

TEST(HttpUploaderTest, RefusedConnectionAndUnusableAddressEndWithTheirCodes) {
    int port = 0;
    {
        // The server is opened just to obtain a port number. After this block nothing listens
        // there, so a connection attempt is refused.
        LoopbackServer closed;
        port = closed.Port();
    }
    const struct {
        std::string url;
        int state;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(port) + "/", HttpUploader::kNoConnection},
        {"", HttpUploader::kNotResolved},
        {"ftp://127.0.0.1/", HttpUploader::kNotResolved},
    };
    for (const auto& c : cases) {
        HttpUploader uploader;
        AddScoreFields(uploader);
        uploader.SetUrl(c.url);
        // Start accepts even an unusable URL; address errors are reported through Wait like other
        // network failures.
        ASSERT_TRUE(uploader.Start());
        EXPECT_EQ(uploader.Wait(), c.state) << c.url;
        EXPECT_EQ(uploader.GetStatusCode(), 0);
    }
}

// A server that drips its reply one byte at a time restarts each step's wait; the whole upload
// still ends at its overall deadline, in the failure state.
TEST(HttpUploaderTest, ADripFeedingServerMeetsTheOverallDeadline) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The zeroed port asks the system for a free one, and getsockname below reads back which it
    // chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        char request[65536];
        ::recv(connection, request, sizeof request, 0);
        // At most 100 bytes, one every 50 ms: five seconds at the most.
        const std::string reply = "HTTP/1.0 200 OK\r\nX: " + std::string(80, 'y');
        // The reply is exactly 100 characters long, so the index does not wrap, and it has no
        // closing blank line.
        for (std::size_t i = 0; i < 100 && !stop; ++i) {
            // MSG_NOSIGNAL turns a send to a closed connection into an error return; otherwise
            // SIGPIPE could end the whole test program.
            if (::send(connection, &reply[i % reply.size()], 1, MSG_NOSIGNAL) != 1) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::close(connection);
    });
    HttpUploader uploader;
    AddScoreFields(uploader);
    uploader.SetUrl("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    HttpUploader::Timeouts timeouts;
    // A byte every 50 ms keeps each wait far below 1000 ms, so this limit does not fire. The
    // overall limit ends the upload at 1500 ms, when about 30 of the 100 bytes have arrived.
    timeouts.transferMs = 1000;
    timeouts.overallMs = 1500;
    uploader.SetTimeouts(timeouts);
    ASSERT_TRUE(uploader.Start());
    // Without the deadline the whole drip would arrive and count as a completed upload.
    EXPECT_EQ(uploader.Wait(), HttpUploader::kReceiveFailed);
    // The thread uses stop, listener and address space of this function by reference, so it must
    // be joined before they go away.
    stop = true;
    server.join();
    ::close(listener);
    EXPECT_EQ(uploader.GetStatusCode(), 0);
}

} // namespace

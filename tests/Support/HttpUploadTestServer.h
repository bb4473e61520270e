#pragma once
// A one-connection HTTP server on the loopback interface for upload tests. It reads one request
// (the header and the body its Content-Length announces), keeps the bytes and answers as told.
#include <future>
#include <string>
#include <thread>

class HttpUploadTestServer {
public:
    enum class Answer { Reply, CloseWithoutReply };

    HttpUploadTestServer();
    ~HttpUploadTestServer();
    HttpUploadTestServer(const HttpUploadTestServer&) = delete;
    HttpUploadTestServer& operator=(const HttpUploadTestServer&) = delete;

    // False when the listening socket could not be made.
    bool IsListening() const { return port_ != 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;

    // Serves one connection on a thread of its own; when held, the answer waits for Release.
    void Serve(Answer answer, std::string reply, bool held = false);
    // Returns once the request has been read.
    void WaitForRequest();
    void Release();

    std::string header;
    std::string body;

private:
    void ReadRequest(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::thread worker_;
    std::promise<void> requestRead_;
    std::promise<void> release_;
    bool released_ = false;
};

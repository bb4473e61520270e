#pragma once
// Sends one multipart/form-data POST over plain HTTP on a worker thread of its own and keeps the
// reply. The main thread builds the request, starts it and polls its state once per frame.
#include "Platform/Event.h"
#include "Platform/Thread.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct HttpFormField {
    std::string name;
    // Empty: the part carries no file name.
    std::string fileName;
    std::vector<std::uint8_t> data;
};

class HttpUploader {
public:
    // GetState values; 3..8 are the worker's results.
    static constexpr int kIdle = 0;
    static constexpr int kRunning = 1;
    static constexpr int kCompleted = 2;
    static constexpr int kNoSocket = 3;
    static constexpr int kNotResolved = 4;
    static constexpr int kNoConnection = 5;
    static constexpr int kSendFailed = 6;
    static constexpr int kReceiveFailed = 7;
    static constexpr int kAborted = 8;

    static constexpr int kReplyLimit = 262144;
    static constexpr int kReceivePiece = 1024;
    static constexpr int kDefaultPort = 80;
    static constexpr std::size_t kUrlLimit = 2048;

    // How long the worker waits for a connection and for each send or receive step before it
    // gives up; a server that never answers must not hold the results screen for ever.
    struct Timeouts {
        int connectMs = 10000;
        int transferMs = 15000;
        // The whole upload: a server that drips its reply restarts each step's wait for ever.
        int overallMs = 60000;
    };

    // The parts of an upload address.
    struct Address {
        std::string host;
        int port = kDefaultPort;
        std::string path;
    };

    HttpUploader();
    // Aborts a running upload and waits for its thread.
    virtual ~HttpUploader();
    HttpUploader(const HttpUploader&) = delete;
    HttpUploader& operator=(const HttpUploader&) = delete;

    void SetUrl(const std::string& url);
    std::string GetUrl() const;
    std::string GetBoundary() const;
    void SetTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }

    // Appends a field with its own copy of the bytes; false when the copy cannot be made.
    bool AddField(const std::string& name, const std::string& fileName, const void* bytes,
                  std::size_t length);
    void ClearFields();
    std::size_t FieldCount() const { return fields_.size(); }

    // Builds the body from the fields; false without fields.
    bool BuildBody();
    // Builds the body when needed; null when it cannot be built.
    const std::uint8_t* GetBody(int& length);

    // False while an upload runs or when the body cannot be built.
    bool Start();
    int GetState() const;
    // The number after the first blank of the reply; 0 without a reply or a blank, or when the
    // reply does not begin with a well-formed status line and header lines.
    int GetStatusCode() const;
    void StoreReply(const std::uint8_t* bytes, int length);
    std::vector<std::uint8_t> GetReply() const;
    // Asks a running upload to stop and forgets the built body and the reply.
    void Abort();
    // Waits for the current upload to end; its state, or kIdle when none ran.
    int Wait();

    // "http://host[:port]/path"; false for another scheme, an empty or unsafe host, a bad port or a
    // path with blanks or control characters. A missing path reads as "/".
    static bool SplitUrl(const std::string& url, Address& address);
    // The status number of a reply held in length bytes (not terminated).
    static int ParseStatusCode(const std::uint8_t* reply, std::size_t length);
    // "HTTP/d.d ddd reason", then "Name: value" lines, then an empty line; lines end in CR LF or LF.
    static bool IsWellFormedHead(const std::uint8_t* reply, std::size_t length);

private:
    // The exchange, on the worker thread, with its own copies of what it sends.
    int Run(const std::string& url, const std::vector<std::uint8_t>& body, const std::string& boundary);
    bool AbortRequested();

    std::string url_;
    std::vector<HttpFormField> fields_;
    std::vector<std::uint8_t> body_;
    std::string boundary_;
    Timeouts timeouts_;
    mutable std::mutex replyLock_;
    std::vector<std::uint8_t> reply_;
    std::unique_ptr<plat::Thread> thread_;
    plat::Event abortEvent_{plat::EventReset::Auto};
};

extern HttpUploader gHttpUploader;

/*
 * Plays the server for one upload. The constructor opens the listening socket, Serve starts a
 * thread that accepts a connection, reads the request and answers, and two promises tie it to the
 * test: one tells WaitForRequest that header and body can be read, the other holds the answer back
 * until Release. A promise is fulfilled once, so call Serve and WaitForRequest no more than once
 * on an object.
 */
#include "Support/HttpUploadTestServer.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

HttpUploadTestServer::HttpUploadTestServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname then reads back. On failure port_
    // stays 0, and IsListening goes by that.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
}

HttpUploadTestServer::~HttpUploadTestServer() {
    // Release comes first, since a held worker would otherwise wait for ever and the join with it.
    // The listener is closed last because the worker accepts on it.
    Release();
    if (worker_.joinable()) {
        worker_.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

std::string HttpUploadTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpUploadTestServer::Serve(Answer answer, std::string reply, bool held) {
    worker_ = std::thread([this, answer, reply = std::move(reply), held] {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            // Set here as well, so WaitForRequest returns even though no request came.
            requestRead_.set_value();
            return;
        }
        // Guards the test against a client that stops talking; never reached when it works.
        timeval limit{10, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ReadRequest(connection);
        requestRead_.set_value();
        if (held) {
            release_.get_future().wait();
        }
        if (answer == Answer::Reply) {
            std::size_t sent = 0;
            while (sent < reply.size()) {
                // One send may take only part of the reply, hence the loop; MSG_NOSIGNAL turns a
                // write to a closed connection into an error instead of SIGPIPE.
                const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(n);
            }
        }
        ::close(connection);
    });
}

void HttpUploadTestServer::WaitForRequest() {
    requestRead_.get_future().wait();
}

void HttpUploadTestServer::Release() {
    if (!released_) {
        released_ = true;
        release_.set_value();
    }
}

void HttpUploadTestServer::ReadRequest(int connection) {
    std::string bytes;
    char piece[4096];
    std::size_t headerEnd = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = bytes.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const std::size_t at = bytes.find("Content-Length: ");
                // 16 is the length of the field name with its colon and space; without the field
                // no body is expected.
                wanted = at == std::string::npos ? 0 : std::strtoul(bytes.c_str() + at + 16, nullptr, 10);
            }
        }
        // The 4 covers the bytes that end the header: with headerEnd at 50 and a length of 10,
        // reading stops at 64 bytes.
        if (headerEnd != std::string::npos && bytes.size() >= headerEnd + 4 + wanted) {
            break;
        }
        const ssize_t n = ::recv(connection, piece, sizeof piece, 0);
        if (n <= 0) {
            break;
        }
        bytes.append(piece, static_cast<std::size_t>(n));
    }
    if (headerEnd != std::string::npos) {
        header = bytes.substr(0, headerEnd + 4);
        body = bytes.substr(headerEnd + 4);
    }
}

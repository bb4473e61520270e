/*
 * Builds a form body from named fields and sends it over a socket on a background thread, then
 * keeps the reply. A caller sets the address and the fields and calls Start, which builds the body
 * if there is none and hands the thread its own copies of address, body and boundary. What Run
 * returns becomes the thread's exit code, and GetState reports it. The two sides share the reply,
 * guarded by replyLock_, and the abort event, which the thread looks at during each wait.
 */
#include "App/HttpUploader.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// How often a wait looks at the abort event.
constexpr int kWaitSliceMs = 20;

// Owns one descriptor, with -1 for none. Close resets the number, so a second Close or the
// destructor does nothing more; copying is off because two owners would close the same descriptor
// twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { Close(); }
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }

private:
    int fd_;
};

// Frees the lookup result on every way out of Run. The list stays null when no lookup succeeded.
struct AddressList {
    addrinfo* list = nullptr;
    AddressList() = default;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList() {
        if (list != nullptr) {
            freeaddrinfo(list);
        }
    }
};

enum class WaitResult { Ready, TimedOut, Aborted, Failed };

bool IsHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// The path is placed in the request header as it stands, where a blank or a line break would end
// it early. Bytes from 0x80 on pass.
bool IsPathCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7F;
}

} // namespace

HttpUploader::HttpUploader() = default;

// The running thread uses this object, so it is told to stop before its thread object is released.
HttpUploader::~HttpUploader() {
    Abort();
    thread_.reset();
}

void HttpUploader::SetUrl(const std::string& url) {
    url_ = url;
}

std::string HttpUploader::GetUrl() const {
    return url_;
}

std::string HttpUploader::GetBoundary() const {
    return boundary_;
}

// Dropping the built body first makes the next GetBody build it again with the new field. Null
// bytes or a zero length store an empty field, and a repeated name adds another field instead of
// replacing the first.
bool HttpUploader::AddField(const std::string& name, const std::string& fileName, const void* bytes,
                            std::size_t length) {
    body_.clear();
    try {
        HttpFormField field;
        field.name = name;
        field.fileName = fileName;
        if (length > 0 && bytes != nullptr) {
            const auto* first = static_cast<const std::uint8_t*>(bytes);
            field.data.assign(first, first + length);
        }
        fields_.push_back(std::move(field));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void HttpUploader::ClearFields() {
    body_.clear();
    // clear alone keeps the capacity, which may be as large as the last replay upload.
    body_.shrink_to_fit();
    fields_.clear();
}

// Works in two passes: the first makes each part's head and adds up the exact size, the second
// appends heads, data and part ends in field order. The boundary opens each part and, followed by
// the closing text, ends the body. False without fields, or when the size is too large or cannot
// be reserved.
bool HttpUploader::BuildBody() {
    body_.clear();
    if (fields_.empty()) {
        return false;
    }
    boundary_ =
        FormatString(Txt(txt::HttpUploaderBoundaryFormat), static_cast<long long>(std::time(nullptr)));
    const std::string partStart = Txt(txt::HttpUploaderPartStart);
    const std::string partEnd = Txt(txt::HttpUploaderPartEnd);
    const std::string closing = Txt(txt::HttpUploaderClosing);
    std::vector<std::string> heads;
    std::size_t total = 0;
    for (const HttpFormField& field : fields_) {
        std::string head = boundary_ + FormatString(Txt(txt::HttpUploaderNameLineFormat), field.name.c_str());
        if (!field.fileName.empty()) {
            head += FormatString(Txt(txt::HttpUploaderFileLineFormat), field.fileName.c_str());
        }
        head += partStart;
        total += head.size() + field.data.size() + partEnd.size();
        heads.push_back(std::move(head));
    }
    total += boundary_.size() + closing.size();
    // The request header states the length as an int.
    if (total > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    // The inserts below fill exactly the reserved size, so they never reallocate and need no guard
    // of their own.
    try {
        body_.reserve(total);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        body_.insert(body_.end(), heads[i].begin(), heads[i].end());
        body_.insert(body_.end(), fields_[i].data.begin(), fields_[i].data.end());
        body_.insert(body_.end(), partEnd.begin(), partEnd.end());
    }
    body_.insert(body_.end(), boundary_.begin(), boundary_.end());
    body_.insert(body_.end(), closing.begin(), closing.end());
    return true;
}

// An empty body_ stands for "not built yet", so the body is built on first use and kept until the
// fields change or Abort drops it. The cast to int fits because BuildBody refuses larger totals.
const std::uint8_t* HttpUploader::GetBody(int& length) {
    if (body_.empty() && !BuildBody()) {
        length = 0;
        return nullptr;
    }
    length = static_cast<int>(body_.size());
    return body_.data();
}

// False while an upload runs, when there is no body to send, or when the thread cannot start. A
// finished upload may be followed by another one.
bool HttpUploader::Start() {
    if (thread_ && !thread_->IsFinished()) {
        return false;
    }
    int length = 0;
    if (GetBody(length) == nullptr) {
        return false;
    }
    if (thread_) {
        thread_->Join();
    }
    // Done only once the earlier thread has ended: an abort meant for that upload must not stop
    // this one, and its old reply must not be read as the new one.
    abortEvent_.Reset();
    {
        std::lock_guard<std::mutex> lock(replyLock_);
        reply_.clear();
    }
    // The lambda captures copies, so SetUrl, ClearFields or Abort can change the members during
    // the upload. thread_ is replaced only after a successful start; otherwise GetState goes on
    // reporting the earlier result.
    auto thread = std::make_unique<plat::Thread>();
    const bool started = thread->Start(
        [this, url = url_, body = body_, boundary = boundary_]() { return Run(url, body, boundary); },
        plat::ThreadPriority::BelowNormal);
    if (!started) {
        log_warning("upload thread not started");
        return false;
    }
    thread_ = std::move(thread);
    return true;
}

int HttpUploader::GetState() const {
    if (!thread_) {
        return kIdle;
    }
    return thread_->IsFinished() ? thread_->ExitCode() : kRunning;
}

int HttpUploader::Wait() {
    if (thread_) {
        thread_->Join();
    }
    return GetState();
}

// 0 until a reply with a complete, well-formed head is stored. The number is the server's answer
// and separate from GetState, which tells whether the exchange itself completed.
int HttpUploader::GetStatusCode() const {
    std::lock_guard<std::mutex> lock(replyLock_);
    if (!IsWellFormedHead(reply_.data(), reply_.size())) {
        return 0;
    }
    return ParseStatusCode(reply_.data(), reply_.size());
}

void HttpUploader::StoreReply(const std::uint8_t* bytes, int length) {
    std::lock_guard<std::mutex> lock(replyLock_);
    if (bytes == nullptr || length <= 0) {
        reply_.clear();
        return;
    }
    reply_.assign(bytes, bytes + length);
}

std::vector<std::uint8_t> HttpUploader::GetReply() const {
    std::lock_guard<std::mutex> lock(replyLock_);
    return reply_;
}

// Only signals and does not wait: the state stays kRunning until the thread notices, so call Wait
// to be sure it has ended. The fields are kept, and a later Start builds the body from them again.
void HttpUploader::Abort() {
    if (thread_ && !thread_->IsFinished()) {
        abortEvent_.Set();
    }
    body_.clear();
    std::lock_guard<std::mutex> lock(replyLock_);
    reply_.clear();
}

bool HttpUploader::AbortRequested() {
    return abortEvent_.Wait(0);
}

// Splits scheme, host, optional port and path: after the scheme, "host:8080/a?b" gives "host",
// 8080 and "/a?b", while "host" alone gives kDefaultPort and "/". The address is written only
// after every check has passed, so a false return leaves it untouched.
bool HttpUploader::SplitUrl(const std::string& url, Address& address) {
    const std::string scheme = Txt(txt::HttpUploaderScheme);
    if (url.size() > kUrlLimit || url.size() <= scheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // Only the address's side is lowered, so the scheme text in the table has to be lower
        // case.
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) {
            return false;
        }
    }
    const std::size_t slash = url.find('/', scheme.size());
    const std::string authority =
        url.substr(scheme.size(), slash == std::string::npos ? std::string::npos : slash - scheme.size());
    const std::string path = slash == std::string::npos ? std::string("/") : url.substr(slash);
    std::string host = authority;
    int port = kDefaultPort;
    if (const std::size_t colon = authority.find(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        const std::string digits = authority.substr(colon + 1);
        // Five digits give at most 99999, so the sum below cannot overflow before the range check.
        if (digits.empty() || digits.size() > 5) {
            return false;
        }
        port = 0;
        for (char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                return false;
            }
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) {
            return false;
        }
    }
    if (host.empty()) {
        return false;
    }
    for (char c : host) {
        if (!IsHostCharacter(c)) {
            return false;
        }
    }
    for (char c : path) {
        if (!IsPathCharacter(c)) {
            return false;
        }
    }
    address.host = host;
    address.port = port;
    address.path = path;
    return true;
}

// Reads the number after the first space, so "X 404 Y" gives 404. Without a space or without
// digits the result is 0.
int HttpUploader::ParseStatusCode(const std::uint8_t* reply, std::size_t length) {
    if (reply == nullptr) {
        return 0;
    }
    std::size_t i = 0;
    while (i < length && reply[i] != ' ') {
        ++i;
    }
    if (i == length) {
        return 0;
    }
    ++i;
    while (i < length && std::isspace(reply[i])) {
        ++i;
    }
    bool negative = false;
    if (i < length && (reply[i] == '+' || reply[i] == '-')) {
        negative = reply[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < length && std::isdigit(reply[i]); ++i) {
        // A reply may carry any number of digits; the value stops growing past int's range.
        if (value <= INT_MAX) {
            value = value * 10 + (reply[i] - '0');
        }
    }
    // The last growth step starts from at most INT_MAX and so stays far inside long long; the
    // clamp then brings the value back into int's range.
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

// Accepts a status line followed by header lines up to the first empty line, and returns there
// without looking at what follows. A reply that stops before the empty line is refused.
bool HttpUploader::IsWellFormedHead(const std::uint8_t* reply, std::size_t length) {
    if (reply == nullptr) {
        return false;
    }
    std::size_t at = 0;
    // One line without its end; false when the reply stops before a line end.
    const auto nextLine = [&](std::size_t& begin, std::size_t& end) {
        begin = at;
        while (at < length && reply[at] != '\n') {
            ++at;
        }
        if (at == length) {
            return false;
        }
        // The carriage return is optional, so both line end styles are accepted.
        end = at > begin && reply[at - 1] == '\r' ? at - 1 : at;
        ++at;
        return true;
    };
    const auto isDigit = [&](std::size_t i) { return std::isdigit(reply[i]) != 0; };
    std::size_t begin = 0;
    std::size_t end = 0;
    const char* prefix = Txt(txt::HttpUploaderStatusPrefix); // five bytes
    // Twelve bytes are the prefix (5), a version such as "1.1" (3), a space and three status
    // digits. The length is tested first, which keeps the indexes up to begin + 11 inside the
    // line; the byte after them is read only if the line is longer.
    if (!nextLine(begin, end) || end - begin < 12 || std::memcmp(reply + begin, prefix, 5) != 0 ||
        !isDigit(begin + 5) || reply[begin + 6] != '.' || !isDigit(begin + 7) || reply[begin + 8] != ' ' ||
        !isDigit(begin + 9) || !isDigit(begin + 10) || !isDigit(begin + 11) ||
        (end - begin > 12 && reply[begin + 12] != ' ')) {
        return false;
    }
    // Visible characters, blanks and tabs; bytes from 0x80 on as the standard's obsolete text.
    const auto isText = [&](std::size_t i) { return reply[i] >= 0x20 ? reply[i] != 0x7F : reply[i] == '\t'; };
    for (std::size_t i = begin + 12; i < end; ++i) {
        if (!isText(i)) {
            return false;
        }
    }
    for (;;) {
        if (!nextLine(begin, end)) {
            return false;
        }
        if (begin == end) {
            return true;
        }
        std::size_t colon = begin;
        // A header name is visible ASCII up to the colon. A blank stops the scan, so a line that
        // starts with one, or has one before its colon, is refused below.
        while (colon < end && reply[colon] != ':' && reply[colon] > 0x20 && reply[colon] < 0x7F) {
            ++colon;
        }
        if (colon == begin || colon == end || reply[colon] != ':') {
            return false;
        }
        for (std::size_t i = colon + 1; i < end; ++i) {
            if (!isText(i)) {
                return false;
            }
        }
    }
}

// Runs on the upload thread and does the whole exchange in order: split the address, resolve,
// connect, send header and body, receive. It works from its arguments, not from url_, body_ or
// boundary_, which the owner may change meanwhile.
int HttpUploader::Run(const std::string& url, const std::vector<std::uint8_t>& body,
                      const std::string& boundary) {
    Address address;
    if (!SplitUrl(url, address)) {
        log_warning("upload address not usable");
        return kNotResolved;
    }

    using Clock = std::chrono::steady_clock;
    const auto overallDeadline = Clock::now() + std::chrono::milliseconds(timeouts_.overallMs);
    const auto overdue = [&] { return Clock::now() >= overallDeadline; };
    // Waits for the socket to become ready for the events, looking at the abort event every slice.
    const auto waitFor = [this, overallDeadline](int fd, short events, int timeoutMs) {
        // Each wait ends at its own timeout or at the overall deadline, whichever comes first. The
        // steady clock keeps both unaffected by changes of the system time.
        const auto deadline = std::min(Clock::now() + std::chrono::milliseconds(timeoutMs), overallDeadline);
        for (;;) {
            if (AbortRequested()) {
                return WaitResult::Aborted;
            }
            pollfd entry{fd, events, 0};
            const int ready = ::poll(&entry, 1, kWaitSliceMs);
            if (ready > 0) {
                // An error flag without the requested event fails the wait. A hang-up counts as
                // ready, so the next socket call can read what is left or report the end.
                return (entry.revents & (POLLERR | POLLNVAL)) != 0 && (entry.revents & events) == 0
                           ? WaitResult::Failed
                           : WaitResult::Ready;
            }
            if (ready < 0 && errno != EINTR) {
                return WaitResult::Failed;
            }
            // Looked at after the poll, so even a wait with no time left polls once.
            if (Clock::now() >= deadline) {
                return WaitResult::TimedOut;
            }
        }
    };

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const std::string service = std::to_string(address.port);
    AddressList addresses;
    // A dotted address is taken as it stands; only a name is looked up.
    const bool numeric = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &addresses.list) == 0;
    if (!numeric) {
        // This lookup blocks and cannot see the abort event, so the event is looked at as soon as
        // it returns.
        hints.ai_flags = AI_NUMERICSERV;
        if (::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &addresses.list) != 0 ||
            addresses.list == nullptr) {
            return kNotResolved;
        }
        if (AbortRequested()) {
            return kAborted;
        }
    }

    Socket socket(-1);
    bool madeSocket = false;
    bool connected = false;
    for (const addrinfo* entry = addresses.list; entry != nullptr && !connected; entry = entry->ai_next) {
        // Tries the resolved addresses in turn; Reset closes the socket of the previous attempt.
        socket.Reset(::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol));
        if (socket.Get() < 0) {
            continue;
        }
        madeSocket = true;
        // Non-blocking mode makes connect return at once, which leaves the waiting to waitFor with
        // its timeout and abort checks.
        const int flags = ::fcntl(socket.Get(), F_GETFL, 0);
        if (flags < 0 || ::fcntl(socket.Get(), F_SETFL, flags | O_NONBLOCK) < 0) {
            continue;
        }
        if (::connect(socket.Get(), entry->ai_addr, entry->ai_addrlen) == 0) {
            connected = true;
            break;
        }
        if (errno != EINPROGRESS) {
            continue;
        }
        const WaitResult wait = waitFor(socket.Get(), POLLOUT, timeouts_.connectMs);
        if (wait == WaitResult::Aborted) {
            return kAborted;
        }
        if (wait != WaitResult::Ready) {
            continue;
        }
        // A socket also becomes writable when its connection attempt fails; SO_ERROR tells the two
        // apart.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            connected = true;
        }
    }
    // Reported only if no address gave a socket at all; one that could be made but not connected
    // leads to kNoConnection.
    if (!madeSocket) {
        return kNoSocket;
    }
    if (!connected) {
        return kNoConnection;
    }
    if (AbortRequested()) {
        return kAborted;
    }

    std::string host = address.host;
    // The port is named only when it differs from the default, as in "host:8080".
    if (address.port != kDefaultPort) {
        host += ':' + service;
    }
    // The delimiter in the body has two leading characters that the boundary named in the header
    // must not have, hence the + 2.
    const std::string header =
        FormatString(Txt(txt::HttpUploaderHeaderFormat), address.path.c_str(), host.c_str(),
                     boundary.size() >= 2 ? boundary.c_str() + 2 : "", static_cast<int>(body.size()));
    // Sends every byte; between pieces of the body the abort event is looked at.
    const auto sendAll = [&](const std::uint8_t* data, std::size_t size, bool abortable) {
        std::size_t sent = 0;
        while (sent < size) {
            if (sent > 0 && abortable && AbortRequested()) {
                return kAborted;
            }
            if (overdue()) {
                return kSendFailed;
            }
            const WaitResult wait = waitFor(socket.Get(), POLLOUT, timeouts_.transferMs);
            if (wait == WaitResult::Aborted) {
                return kAborted;
            }
            if (wait != WaitResult::Ready) {
                return kSendFailed;
            }
            // send may take only part of the data, and the loop goes on from there. MSG_NOSIGNAL
            // turns a connection closed by the peer into an error return instead of a signal that
            // would end the process.
            const ssize_t n = ::send(socket.Get(), data + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0) {
                // A ready socket can still refuse the call; the loop then waits again, and the
                // overall deadline bounds the retries.
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                    continue;
                }
                return kSendFailed;
            }
            sent += static_cast<std::size_t>(n);
        }
        return kCompleted;
    };
    if (const int result =
            sendAll(reinterpret_cast<const std::uint8_t*>(header.data()), header.size(), false);
        result != kCompleted) {
        return result;
    }
    if (const int result = sendAll(body.data(), body.size(), true); result != kCompleted) {
        return result;
    }

    // The reply's length is not read from its header: bytes are collected until the peer closes
    // the connection.
    std::vector<std::uint8_t> reply;
    reply.reserve(kReplyLimit);
    std::uint8_t piece[kReceivePiece];
    for (;;) {
        // Needed besides waitFor, which polls at least once: a peer that keeps sending small
        // pieces would otherwise hold the loop past the deadline.
        if (overdue()) {
            return kReceiveFailed;
        }
        const WaitResult wait = waitFor(socket.Get(), POLLIN, timeouts_.transferMs);
        if (wait == WaitResult::Aborted) {
            return kAborted;
        }
        if (wait != WaitResult::Ready) {
            return kReceiveFailed;
        }
        const ssize_t n = ::recv(socket.Get(), piece, sizeof piece, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return kReceiveFailed;
        }
        if (n == 0) {
            break;
        }
        // A reply of exactly kReplyLimit bytes is accepted. One byte more fails the upload, and
        // nothing of the reply is stored.
        if (reply.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kReplyLimit)) {
            return kReceiveFailed;
        }
        reply.insert(reply.end(), piece, piece + n);
        if (AbortRequested()) {
            return kAborted;
        }
    }
    // Stored before the thread ends, so whoever sees kCompleted from GetState finds the reply in
    // place.
    StoreReply(reply.data(), static_cast<int>(reply.size()));
    return kCompleted;
}

/*
 * Answers HTTP requests on the loopback address with a Reply taken from a route or a handler.
 * `start` launches the accept thread, which gives each connection a thread running `serve`: it
 * reads one request, gets the answer from `choose` and writes it. `mutex_` guards the routes, the
 * handler, the recorded requests and the connection list, while the atomic `stopping_` can also be
 * read without it. `stop` wakes whatever is waiting and joins the threads before it closes the
 * listener.
 */
#include "tools/httpd/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace httpd {

namespace {

constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxBody = 8 * 1024 * 1024;
// Applies to each wait for bytes, not to the whole request, so a client sending one byte every
// four seconds does not time out.
constexpr int kReadTimeoutMs = 5000;

// A status not listed still gets a phrase: 418 is sent as `418 Status`.
const char* reason(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 413:
            return "Content Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

std::string lower(std::string s) {
    // `tolower` is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// `send` may take only part of the data, so the loop moves on by what was accepted. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;  // the client went away; nothing to tell anyone
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool sendAll(int fd, const std::string& s) {
    return sendAll(fd, s.data(), s.size());
}

// Reads more bytes into `buf`; false on close, error or time-out.
bool readMore(int fd, std::string& buf) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, kReadTimeoutMs);
    if (r <= 0) return false;
    char chunk[16384];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<size_t>(n));
    return true;
}

// `GET /a?b=1 HTTP/1.1` gives method `GET`, target `/a?b=1` and path `/a`. A first line with fewer
// than two spaces fails. Header lines without a colon are skipped, and a repeated name keeps its
// last value.
bool parseHead(const std::string& head, Request& r) {
    size_t eol = head.find("\r\n");
    std::string line = head.substr(0, eol);
    size_t a = line.find(' ');
    size_t b = line.find(' ', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) return false;
    r.method = line.substr(0, a);
    r.target = line.substr(a + 1, b - a - 1);
    r.path = r.target.substr(0, r.target.find('?'));
    size_t pos = eol == std::string::npos ? head.size() : eol + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        // The caller cuts off the closing blank line, so the last header has no line end of its
        // own.
        if (end == std::string::npos) end = head.size();
        std::string h = head.substr(pos, end - pos);
        size_t colon = h.find(':');
        if (colon != std::string::npos)
            r.headers[lower(trim(h.substr(0, colon)))] = trim(h.substr(colon + 1));
        pos = end + 2;
    }
    return true;
}

}  // namespace

Reply Reply::text(std::string body, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Reply Reply::redirect(const std::string& location, int status) {
    Reply r;
    r.status = status;
    r.headers.emplace_back("Location", location);
    return r;
}

Reply Reply::delayed(int ms, std::string body) {
    Reply r = text(std::move(body));
    r.delayMs = ms;
    return r;
}

// Only the count is stored; `serve` makes up the bytes while sending, so a huge reply costs little
// memory.
Reply Reply::huge(size_t bytes, bool declareLength) {
    Reply r;
    r.oversize = bytes;
    r.declareLength = declareLength;
    r.contentType = "application/octet-stream";
    return r;
}

Reply Reply::close() {
    Reply r;
    r.hangUp = true;
    return r;
}

Server::Server() = default;
Server::~Server() {
    stop();
}

bool Server::start(uint16_t port) {
    // Starting a running server succeeds and keeps its current port, whatever port is asked for.
    if (listenFd_ >= 0) return true;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    // With port 0 the system picks the port, and `getsockname` is how it becomes known. Clients
    // can connect as soon as `listen` succeeds, even before the accept thread runs.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    port_ = ntohs(addr.sin_port);
    // Must be cleared before the thread starts, or a server started again after a stop would leave
    // its accept loop at once.
    stopping_ = false;
    acceptor_ = std::thread(&Server::acceptLoop, this);
    return true;
}

void Server::stop() {
    // No listener means not running, so a second stop, or the destructor after a stop, does
    // nothing.
    if (listenFd_ < 0) return;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a sleeper can't miss the notify between its check and its
        // wait, and so that the accept thread can't add a connection after the shutdown pass.
        stopping_ = true;
        // Wakes connections blocked in recv or send, and any that are sleeping.
        for (auto& c : connections_)
            if (!c->done) ::shutdown(c->fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    uint64_t one = 1;
    // Ends the accept thread's poll at once instead of after up to a second.
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    // Joined first, so the connection list can no longer grow when `reap(true)` empties it. The
    // descriptors are closed after that because the accept thread polls them.
    if (acceptor_.joinable()) acceptor_.join();
    reap(true);
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

std::string Server::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void Server::route(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
}

void Server::setHandler(std::function<Reply(const Request&)> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<Request> Server::requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

size_t Server::requestCount() const {
    std::lock_guard lock(mutex_);
    return seen_.size();
}

void Server::acceptLoop() {
    while (!stopping_) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // The one-second limit lets finished connections be reaped even when no new client comes.
        if (::poll(p, 2, 1000) < 0 && errno != EINTR) break;
        reap(false);
        if (stopping_ || !(p[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // A stop may have come between the accept and the lock. Its shutdown pass did not see this
        // socket, so it is closed here.
        if (stopping_) {
            ::close(fd);
            break;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        // The pointer stays good when the unique_ptr moves into the list, and `reap` joins the
        // thread before the Connection is destroyed.
        Connection* raw = c.get();
        c->thread = std::thread([this, raw] {
            serve(raw->fd);
            // Closing and marking done happen under one lock, so `stop` can't shut down a
            // descriptor number that has already been closed and reused.
            std::lock_guard l(mutex_);
            ::close(raw->fd);
            raw->done = true;
        });
        connections_.push_back(std::move(c));
    }
}

void Server::reap(bool all) {
    std::vector<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined outside the lock, since a thread needs the mutex for its last step and would
    // otherwise deadlock with this one.
    for (auto& c : finished) c->thread.join();
}

bool Server::sleepFor(int ms) {
    std::unique_lock lock(mutex_);
    // `wait_for` returns the predicate's value, so a full sleep gives true and a stop gives false.
    return !stopped_.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return stopping_.load(); });
}

Reply Server::choose(const Request& r) {
    std::function<Reply(const Request&)> handler;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the answer is chosen, so requests that end in a 404, a delay or a
        // hang-up count too.
        seen_.push_back(r);
        auto it = routes_.find(r.path);
        if (it != routes_.end()) return it->second;
        // The copy is called after the lock is released, so a handler may itself call `route` or
        // `requests`. Several connection threads can be in it at once.
        handler = handler_;
    }
    return handler ? handler(r) : Reply::text("no such page\n", 404);
}

void Server::serve(int fd) {
    std::string buf;
    size_t headEnd;
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        // The size is checked before each read, so the buffer can pass the limit by up to one
        // 16384-byte chunk.
        if (buf.size() > kMaxHead || !readMore(fd, buf)) return;
    }
    Request req;
    if (!parseHead(buf.substr(0, headEnd), req)) {
        sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    size_t want = 0;
    if (auto it = req.headers.find("content-length"); it != req.headers.end()) {
        // Text without leading digits gives 0, which means no body.
        want = std::strtoull(it->second.c_str(), nullptr, 10);
        if (want > kMaxBody) {
            sendAll(
                fd,
                "HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
    }
    // Such a client may hold back its body until told to go on. The length check comes first, so a
    // body over the limit gets the 413 instead.
    if (auto it = req.headers.find("expect");
        it != req.headers.end() && lower(it->second) == "100-continue")
        sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    // The reads for the head may already have brought in the start of the body.
    req.body = buf.substr(headEnd + 4);
    while (req.body.size() < want)
        if (!readMore(fd, req.body)) return;
    // Drops bytes beyond the declared length; without a Content-Length the body ends up empty.
    req.body.resize(want);

    Reply reply = choose(req);
    // The delay comes before the hang-up check, so a reply with both waits and then closes.
    if (reply.delayMs > 0 && !sleepFor(reply.delayMs)) return;
    if (reply.hangUp) return;

    std::string head =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\nConnection: close\r\n";
    for (auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    if (reply.oversize == 0) {
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
        // HEAD gets the same headers, with the body's real length, but no body.
        if (req.method != "HEAD") head += reply.body;
        sendAll(fd, head);
        return;
    }
    bool chunked = !reply.declareLength;
    head += chunked ? "Transfer-Encoding: chunked\r\n\r\n"
                    : "Content-Length: " + std::to_string(reply.oversize) + "\r\n\r\n";
    if (!sendAll(fd, head)) return;
    const std::string block(64 * 1024, 'x');
    // 150000 bytes go out as blocks of 65536, 65536 and 18928; chunked, their size lines are
    // 10000, 10000 and 49f0 in hex.
    for (size_t left = reply.oversize; left > 0 && !stopping_;) {
        size_t n = std::min(left, block.size());
        if (chunked) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            if (!sendAll(fd, size)) return;
        }
        if (!sendAll(fd, block.data(), n)) return;
        if (chunked && !sendAll(fd, "\r\n")) return;
        left -= n;
    }
    // The zero-size chunk marks the end of a body whose length was not declared.
    if (chunked) sendAll(fd, "0\r\n\r\n");
}

// The zeroed address asks for port 0, so the system picks a free one. Any failure gives 0.
uint16_t unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

}  // namespace httpd

#pragma once
// An HTTP/1.1 server on 127.0.0.1 with scripted answers: a status and body, a
// delay, an oversized body, or a connection closed without an answer. One
// connection per request; each is served on its own thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httpd {

struct Request {
    std::string method;
    std::string target;                          // as sent: path and query
    std::string path;                            // without the query
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    int delayMs = 0;            // wait this long before answering
    size_t oversize = 0;        // when > 0: send this many bytes instead of `body`
    bool declareLength = true;  // oversize with a Content-Length, or chunked without one
    bool hangUp = false;        // close the connection without a word

    static Reply text(std::string body, int status = 200);
    static Reply redirect(const std::string& location, int status = 302);
    static Reply delayed(int ms, std::string body = "late");
    static Reply huge(size_t bytes, bool declareLength = true);
    static Reply close();
};

class Server {
  public:
    Server();
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on 127.0.0.1:`port` (0: any free port). false when it can't.
    bool start(uint16_t port = 0);
    // Closes the listener and every open connection; waits for their threads.
    void stop();
    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path = "/") const;

    // The answer for an exact path (query ignored). Later calls replace earlier ones.
    void route(const std::string& path, Reply reply);
    // Asked when no route matches; without one the answer is 404.
    void setHandler(std::function<Reply(const Request&)> handler);

    std::vector<Request> requests() const;
    size_t requestCount() const;

  private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
        int fd = -1;
    };
    void acceptLoop();
    void serve(int fd);
    Reply choose(const Request& r);
    bool sleepFor(int ms);  // false when stopped meanwhile
    void reap(bool all);

    int listenFd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::map<std::string, Reply> routes_;
    std::function<Reply(const Request&)> handler_;
    std::vector<Request> seen_;
    std::vector<std::unique_ptr<Connection>> connections_;
};

// A port on 127.0.0.1 where nothing listens (bound, then released).
uint16_t unusedPort();

}  // namespace httpd

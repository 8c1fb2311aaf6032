/*
 * The constructor binds a loopback socket and starts an acceptor thread, which polls for
 * connections and gives each its own thread running Serve. Serve reads up to the blank line that
 * ends the headers, looks the path up, writes one reply and closes the connection. The route table
 * does not change after construction, so the threads read it without a lock, while the stop flag
 * and the counter are atomic. Ok should be checked before Url is used, because a failed bind
 * leaves no port and no thread.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: answers each GET from a table of paths,
// optionally after a delay, one thread per connection, stopped and joined by its destructor.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Its threads hold the this pointer, so the object must stay where it is until the destructor has
// joined them.
class LocalHttpServer {
public:
    struct Route {
        int Status = 200;
        // Sent byte for byte with its length, so it may hold binary data such as a JPEG.
        std::string Body;
        int DelayMs = 0;
    };

    explicit LocalHttpServer(std::map<std::string, Route> routes) : mRoutes(std::move(routes)) {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free one, which is read back below for Url.
        addr.sin_port = 0;
        if (::bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(mListen, 16) != 0) {
            ::close(mListen);
            mListen = -1;
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
        mPort = ntohs(addr.sin_port);
        // Started last, when the socket and the port are already set.
        mAcceptor = std::thread([this] { AcceptLoop(); });
    }

    ~LocalHttpServer() {
        mStop = true;
        // The acceptor is joined first because it adds to mConnections; only then can the list be
        // walked. Joining the connections also waits out any reply delay.
        if (mAcceptor.joinable()) mAcceptor.join();
        for (auto& t : mConnections) t.join();
        if (mListen >= 0) ::close(mListen);
    }

    bool Ok() const { return mListen >= 0; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    int Requests() const { return mRequests; }

private:
    void AcceptLoop() {
        // Bounded: a test never keeps it longer than its own waits.
        while (!mStop) {
            pollfd p{mListen, POLLIN, 0};
            // The short timeout lets the loop notice mStop within about 20 ms instead of blocking
            // in accept.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(mListen, nullptr, nullptr);
            if (fd < 0) continue;
            mConnections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd) {
        std::string request;
        char buf[1024];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The whole text is searched each time, since the blank line can be split between two
        // reads. A client that sends nothing is given up after five seconds.
        while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // Counts connections served, even those that closed before sending full headers.
        ++mRequests;
        std::string path;
        size_t sp = request.find(' ');
        // For "GET /slow HTTP/1.1" the spaces are at 3 and 9, so this takes 5 characters from
        // position 4: "/slow".
        if (sp != std::string::npos) path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
        Route route{404, "not found", 0};
        auto it = mRoutes.find(path);
        if (it != mRoutes.end()) route = it->second;
        if (route.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(route.DelayMs));
        std::string reply = "HTTP/1.1 " + std::to_string(route.Status) + (route.Status == 200 ? " OK" : " Error") +
                            "\r\nContent-Length: " + std::to_string(route.Body.size()) +
                            "\r\nConnection: close\r\n\r\n" + route.Body;
        size_t sent = 0;
        while (sent < reply.size()) {
            // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a SIGPIPE that would end the test process.
            ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::close(fd);
    }

    std::map<std::string, Route> mRoutes;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mRequests{0};
    std::thread mAcceptor;
    std::vector<std::thread> mConnections;  // touched by the acceptor only, joined after it
};

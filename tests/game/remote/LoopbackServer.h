#pragma once
// A real HTTP server on 127.0.0.1 at a free port, on a thread of its own, for the remote
// configuration tests. Handlers are cpp-httplib's; the server stops with the object.
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace nw::test {

class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer() { Stop(); }
    httplib::Server& server() { return server_; }

    // Binds a free port and starts serving; the address of `path`.
    void Start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace nw::test

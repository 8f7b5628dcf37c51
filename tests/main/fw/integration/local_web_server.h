#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvi::test {

// A plain HTTP server on 127.0.0.1 at a free port, in the test process, for as long as it lives.
// Every request gets a page that would use whatever it is given (a frame calling the bridge, a
// page reporting whether it sees the page global); the request lines are kept.
class LocalWebServer {
  public:
    LocalWebServer();
    ~LocalWebServer();
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string origin() const;
    // The first line of every request received so far.
    std::vector<std::string> requests();

  private:
    void serve();
    void answer(int connection);

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace morvi::test

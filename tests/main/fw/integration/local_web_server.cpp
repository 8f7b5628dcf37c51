/*
 * Runs an HTTP server on a loopback port chosen by the kernel and answers one connection at a
 * time. The constructor binds, listens and starts a thread. The thread polls the listener together
 * with a stop pipe and reads each request up to its blank line. It records the request line under
 * the mutex and answers with the fixed page. The destructor writes to the pipe to end the thread,
 * and only then closes the descriptors.
 */
#include "local_web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace morvi::test {
namespace {

// Whatever is asked for, the answer is a page that tries the bridge the way a foreign frame
// would and tells this server whether it sees the page global.
constexpr std::string_view kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>Elsewhere</title></head><body><script>
  fetch('/seen?global=' + typeof window.__MORVI__);
  const handler = window.webkit && window.webkit.messageHandlers &&
                  window.webkit.messageHandlers.morvi;
  const word = {frame: 'http:', global: typeof window.__MORVI__, handler: Boolean(handler)};
  if (handler) {
    handler.postMessage({kind: 'invoke', secret: '', name: '"probe_report"',
                         args: JSON.stringify({check: 'foreign', value: 'http:'})})
      .then((reply) => parent.postMessage({...word, reply: String(reply)}, '*'));
  } else {
    parent.postMessage(word, '*');
  }
</script></body></html>
)html";

}  // namespace

LocalWebServer::LocalWebServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port lets bind pick a free one, and getsockname reads it back into port_.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(stop_, O_CLOEXEC) != 0) {
        throw std::runtime_error("the local web server could not start");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LocalWebServer::~LocalWebServer() {
    const char stop = 's';
    (void)!write(stop_[1], &stop, 1);
    thread_.join();
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
}

std::string LocalWebServer::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Returns a copy taken under the lock, so the test thread can read it while the server thread
// appends.
std::vector<std::string> LocalWebServer::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LocalWebServer::serve() {
    while (true) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // Stop is checked even when a connection waits too, so shutdown never depends on clients.
        // A poll error also ends the thread.
        if (poll(watched, 2, -1) < 0 || (watched[1].revents & POLLIN) != 0) {
            return;
        }
        // A failed accept is skipped, and the loop polls again.
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            answer(connection);
            close(connection);
        }
    }
}

void LocalWebServer::answer(int connection) {
    std::string request;
    char buffer[4096];
    // Reads until the header's blank line. Two seconds of silence, the end of the stream or a read
    // error stop early, but what arrived is still recorded and answered.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{connection, POLLIN, 0};
        if (poll(&readable, 1, 2000) <= 0) {
            break;
        }
        const ssize_t got = read(connection, buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    {
        std::lock_guard lock(mutex_);
        // Keeps only the first line, for example "GET /seen?global=undefined HTTP/1.1". When no
        // CRLF arrived, npos keeps the whole text.
        requests_.push_back(request.substr(0, request.find("\r\n")));
    }
    // Connection: close and an exact Content-Length tell the client where the page ends, since
    // serve closes each connection after one answer.
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(kPage.size()) + "\r\nConnection: close\r\n\r\n" +
                                 std::string(kPage);
    (void)!write(connection, response.data(), response.size());
}

}  // namespace morvi::test

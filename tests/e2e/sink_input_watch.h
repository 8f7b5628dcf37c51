#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace morvi::test {

// Watches the private sound server of with_sound_server.sh for playback streams (sink inputs) in
// the log it keeps (named by MORVI_SOUND_SERVER_LOG): the server writes each stream there with its
// properties as it creates it, so that even a sound that is over before anyone could ask the server
// about it is seen with the application that played it.
class SinkInputWatch {
  public:
    SinkInputWatch();

    // Sink inputs that appeared since the watch began.
    int appeared();
    // Waits until more than `count` have appeared with all their properties written, up to a long
    // while; whether they did.
    bool await_more_than(int count);
    // What the server wrote of the last one that appeared with all its properties: its name, its
    // sink and each property, a line each.
    std::string last_listing();

    // A sink input as the log tells of it.
    struct Logged {
        std::string lines;
        // Whether all its lines are written: the server has gone on to write something else.
        bool complete = false;
    };

  private:
    std::vector<Logged> logged();

    std::string log_;
    // Sink inputs in the log when the watch began.
    std::size_t before_ = 0;
};

}  // namespace morvi::test

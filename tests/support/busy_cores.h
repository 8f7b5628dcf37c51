#pragma once

#include <sys/types.h>

#include <vector>

namespace morvi::test {

// A busy loop on every core, each in a process of its own, for as long as it lives: a machine as
// loaded as a user's can be, for what must hold there.
class BusyCores {
  public:
    BusyCores();
    ~BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

  private:
    std::vector<pid_t> children_;
};

}  // namespace morvi::test

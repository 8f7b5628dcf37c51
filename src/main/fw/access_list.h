#pragma once

#include <string>
#include <utility>
#include <vector>

namespace morvi::fw {

// The framework's own page-side facilities. Application commands are never subject to it.
enum class Permission {
    listen_events,   // the page global's listen()
    start_dragging,  // the page global's startDragging()
};

// Which windows, by label, may use which built-in facility.
class AccessList {
  public:
    void grant(std::vector<std::string> windows, std::vector<Permission> permissions);
    bool allows(const std::string& window, Permission permission) const;

  private:
    std::vector<std::pair<std::vector<std::string>, std::vector<Permission>>> entries_;
};

}  // namespace morvi::fw

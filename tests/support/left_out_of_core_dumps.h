#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace morvi {

// Whether every byte from `address` on for `size` bytes lies in mappings of this process that the
// kernel leaves out of a core dump ("dd" among the VmFlags of /proc/self/smaps).
inline bool left_out_of_core_dumps(const void* address, std::size_t size) {
    const auto first = reinterpret_cast<std::uintptr_t>(address);
    std::uintptr_t covered = first;  // every byte below this one is in a don't-dump mapping
    const std::uintptr_t end = first + size;
    std::ifstream smaps{"/proc/self/smaps"};
    std::string line;
    std::uintptr_t start = 0;
    std::uintptr_t stop = 0;
    while (std::getline(smaps, line)) {
        std::istringstream fields{line};
        std::string head;
        fields >> head;
        if (head == "VmFlags:") {
            std::string flag;
            bool dont_dump = false;
            while (fields >> flag) {
                dont_dump = dont_dump || flag == "dd";
            }
            if (start <= covered && covered < stop && covered < end) {
                if (!dont_dump) {
                    return false;
                }
                covered = stop;
            }
        } else if (const std::size_t dash = head.find('-');
                   dash != std::string::npos && head.find(':') == std::string::npos) {
            start = std::stoull(head.substr(0, dash), nullptr, 16);
            stop = std::stoull(head.substr(dash + 1), nullptr, 16);
        }
    }
    return size > 0 && covered >= end;
}

}  // namespace morvi

#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morvi::test {

// What a run traced by strace did to the file system and the network, read from its files (one a
// thread: -ff, with file descriptors shown as paths: -y, only successful calls):
//   strace -f -ff -y -s4096 -estatus=successful -etrace=<kTracedCalls> -o <folder>/trace ...
struct TracedRun {
    // Every entry that a call made (a file, folder, node, link, socket file, the target of a
    // rename) or opened for writing, as an absolute path.
    std::vector<std::filesystem::path> written;
    // Calls that made an entry at a relative path without saying relative to what.
    std::vector<std::string> unplaced;
    // Calls that opened an IPv4 or IPv6 socket.
    std::vector<std::string> ip_sockets;
};

// The calls to trace for it.
inline constexpr char kTracedCalls[] =
    "creat,open,openat,openat2,mkdir,mkdirat,mknod,mknodat,rename,renameat,renameat2,link,linkat,"
    "symlink,symlinkat,bind,socket";

TracedRun read_trace(const std::filesystem::path& folder);

}  // namespace morvi::test

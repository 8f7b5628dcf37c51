/*
 * Reads strace's output into a TracedRun: each line that parses as a call becomes a name, its
 * arguments and its result, and take sorts it by name. IP socket calls are kept whole, while calls
 * that create an entry or open one for writing give an absolute, normalized path. Paths are
 * resolved through the paths that -y prints after descriptors: the returned descriptor for opens,
 * the directory descriptor argument for the *at calls. Lines that do not parse are skipped.
 */
#include "traced_writes.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>

namespace morvi::test {
namespace {

// One call's text as strace writes it: name(arguments) = result.
struct Call {
    std::string name;
    std::vector<std::string> arguments;
    std::string result;
};

// Splits the arguments at the commas between them, not at those inside quotes, braces, brackets
// or the <path> that follows a file descriptor.
std::vector<std::string> split_arguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            current += c;
            if (c == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[' || c == '<') {
            ++depth;
        } else if (c == '}' || c == ']' || c == '>') {
            --depth;
        } else if (c == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
            continue;
        }
        if (!(c == ' ' && current.empty())) {
            current += c;
        }
    }
    if (!current.empty()) {
        arguments.push_back(current);
    }
    return arguments;
}

std::optional<Call> parse_call(const std::string& line) {
    // The greedy middle group runs to the last ") = ", so parentheses within the arguments stay in
    // them.
    static const std::regex kCall(R"(^(\w+)\((.*)\)\s+=\s+(.*)$)");
    std::smatch match;
    if (!std::regex_match(line, match, kCall)) {
        return std::nullopt;  // a signal, an exit, a note of strace's
    }
    return Call{match[1], split_arguments(match[2]), match[3]};
}

// A quoted string's text, with strace's escapes undone.
std::string unquoted(const std::string& text) {
    std::string plain;
    // The first and last characters are taken to be the quotes and are skipped. A backslash just
    // before the closing quote is kept as it is.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != '\\' || i + 2 >= text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        // Up to three octal digits are read, never the closing quote; "\033" gives the byte 27.
        // Any other escape gives its character, except n and t.
        if (next >= '0' && next <= '7') {
            std::size_t end = i;
            while (end < text.size() - 1 && end < i + 3 && text[end] >= '0' && text[end] <= '7') {
                ++end;
            }
            plain += static_cast<char>(std::strtol(text.substr(i, end - i).c_str(), nullptr, 8));
            // The loop's ++i then lands on the first character after the digits.
            i = end - 1;
        } else {
            plain += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        }
    }
    return plain;
}

// The path a descriptor argument stands for: "3</home/a>" or "AT_FDCWD</home>".
std::optional<std::filesystem::path> descriptor_path(const std::string& argument) {
    // Everything from the first '<' to the final '>' is the path: "3</home/a>" gives /home/a.
    const std::size_t open = argument.find('<');
    if (open == std::string::npos || argument.back() != '>') {
        return std::nullopt;
    }
    return std::filesystem::path(argument.substr(open + 1, argument.size() - open - 2));
}

// Places a path argument, relative to the descriptor argument where it is relative.
void place(TracedRun& run, const std::string& line, const std::string& path_argument,
           const std::optional<std::string>& descriptor) {
    // When the path is relative and there is no descriptor with a path, the whole line goes to
    // unplaced.
    const std::filesystem::path path = unquoted(path_argument);
    if (path.is_absolute()) {
        run.written.push_back(path.lexically_normal());
        return;
    }
    const std::optional<std::filesystem::path> folder =
        descriptor ? descriptor_path(*descriptor) : std::nullopt;
    if (!folder) {
        run.unplaced.push_back(line);
        return;
    }
    run.written.push_back((*folder / path).lexically_normal());
}

// This is a plain substring test on strace's flag text, so it also finds the flags inside
// openat2's printed struct.
bool opens_for_writing(const std::string& flags) {
    return flags.find("O_CREAT") != std::string::npos ||
           flags.find("O_WRONLY") != std::string::npos ||
           flags.find("O_RDWR") != std::string::npos || flags.find("O_TRUNC") != std::string::npos;
}

void take(TracedRun& run, const std::string& line) {
    const std::optional<Call> call = parse_call(line);
    if (!call) {
        return;
    }
    const std::vector<std::string>& a = call->arguments;
    const std::string& name = call->name;
    // A missing argument reads as an empty string, so a short call is treated as having no flags
    // and no path.
    const auto argument = [&a](std::size_t i) { return i < a.size() ? a[i] : std::string(); };
    if (name == "socket") {
        if (argument(0) == "AF_INET" || argument(0) == "AF_INET6") {
            run.ip_sockets.push_back(line);
        }
    } else if (name == "open" || name == "openat" || name == "openat2" || name == "creat") {
        // openat and openat2 take the directory first, which moves the path to index 1 and the
        // flags to index 2.
        const bool at = name != "open" && name != "creat";
        if (name == "creat" || opens_for_writing(argument(at ? 2 : 1))) {
            // The descriptor it returns names the entry by its real path.
            if (const std::optional<std::filesystem::path> real = descriptor_path(call->result)) {
                run.written.push_back(*real);
            } else {
                place(run, line, argument(at ? 1 : 0),
                      at ? std::optional(argument(0)) : std::nullopt);
            }
        }
    } else if (name == "mkdir" || name == "mknod") {
        place(run, line, argument(0), std::nullopt);
    } else if (name == "mkdirat" || name == "mknodat") {
        place(run, line, argument(1), argument(0));
    } else if (name == "rename" || name == "link" || name == "symlink") {
        place(run, line, argument(1), std::nullopt);
    } else if (name == "renameat" || name == "renameat2" || name == "linkat") {
        // In renameat, renameat2 and linkat, the new name is argument 3, relative to the directory
        // in argument 2. symlinkat's link path is argument 2, relative to argument 1.
        place(run, line, argument(3), argument(2));
    } else if (name == "symlinkat") {
        place(run, line, argument(2), argument(1));
    } else if (name == "bind") {
        // Only a quoted path directly after sun_path= is taken. A relative one has no directory to
        // go by, so it ends in unplaced.
        static const std::regex kSocketFile(R"~(sun_path=("(?:[^"\\]|\\.)*"))~");
        const std::string address = argument(1);
        std::smatch match;
        if (std::regex_search(address, match, kSocketFile)) {
            place(run, line, match[1], std::nullopt);
        }
    }
}

}  // namespace

TracedRun read_trace(const std::filesystem::path& folder) {
    TracedRun run;
    // Each file is read in full, one after another; the order of the paths follows the directory's
    // order, not the time of the calls. The iterator throws if the folder cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            take(run, line);
        }
    }
    return run;
}

}  // namespace morvi::test

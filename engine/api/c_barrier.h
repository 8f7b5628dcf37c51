#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "files/log.h"

namespace morvi {

// Writes one line naming the function and, for a standard exception, its message. Never
// throws: the trace is dropped when writing it fails.
inline void trace_escaped_exception(const char* function,
                                    const std::exception_ptr& exception) noexcept {
    try {
        std::string message = std::string(function) + ": stopped by an exception";
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& error) {
            message += std::string(": ") + error.what();
        } catch (...) {
        }
        log_warning(message);
    } catch (...) {
    }
}

// Every exported function runs its body through this barrier: an exception must never unwind
// into a C caller, so whatever escapes is traced and the function returns `fallback`, its safe
// value (nothing, 0 or a null string). `function` names the exported function in the trace.
template <typename Body>
requires(!std::is_void_v<std::invoke_result_t<Body>>) auto c_barrier(
    const char* function, std::invoke_result_t<Body> fallback, Body&& body) noexcept
    -> std::invoke_result_t<Body> {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        trace_escaped_exception(function, std::current_exception());
        return fallback;
    }
}

template <typename Body>
requires std::is_void_v<std::invoke_result_t<Body>>
void c_barrier(const char* function, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        trace_escaped_exception(function, std::current_exception());
    }
}

}  // namespace morvi

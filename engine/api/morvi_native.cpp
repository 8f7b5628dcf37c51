/*
 * Releases C strings that the engine hands out, through std::free. A null pointer does nothing.
 */
#include "morvi_native.h"

#include <cstdlib>

#include "api/c_barrier.h"

extern "C" void morvi_native_free_string(char* text) {
    morvi::c_barrier(__func__, [&] { std::free(text); });
}

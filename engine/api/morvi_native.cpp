#include "morvi_native.h"

#include <cstdlib>

extern "C" void morvi_native_free_string(char* text) { std::free(text); }

#pragma once

// The process environment as the shell reads it (HOME, the XDG folders, the locale variables):
// the type that the interface language's rules in the engine's files folder take, reached by
// the shell's folders through this one.
#include "files/environment.h"

/* Preloaded into the application under test: every call of morvi_native_flush goes on to the
 * engine and, once the engine has saved, adds a line to the file named by MORVI_TEST_FLUSH_LOG. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

void morvi_native_flush(void) {
    void (*engine_flush)(void) = (void (*)(void))dlsym(RTLD_NEXT, "morvi_native_flush");
    if (engine_flush != NULL) {
        engine_flush();
    }
    const char* log = getenv("MORVI_TEST_FLUSH_LOG");
    if (log == NULL) {
        return;
    }
    const int file = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (file >= 0) {
        const char line[] = "flush\n";
        (void)!write(file, line, sizeof line - 1);
        close(file);
    }
}

/* Preloaded into the probe: every call of webkit_script_message_reply_unref goes on to WebKit and
 * adds a line to the file named by MORVI_TEST_REPLY_LOG, "ui" when made on the process's main
 * thread (the probe's UI thread) and "other" when made on any other thread. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void webkit_script_message_reply_unref(void* reply) {
    const char* log = getenv("MORVI_TEST_REPLY_LOG");
    if (log != NULL) {
        const int file = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (file >= 0) {
            const char* line = gettid() == getpid() ? "ui\n" : "other\n";
            (void)!write(file, line, strlen(line));
            close(file);
        }
    }
    void (*unref)(void*) = (void (*)(void*))dlsym(RTLD_NEXT, "webkit_script_message_reply_unref");
    if (unref != NULL) {
        unref(reply);
    }
}

// A module whose constructor calls GModule while the dynamic loader opens it, as libsoup 3's does, with
// a handshake that lets a test start a load through GModule on another thread at that very moment.
// TAMSEL_TEST_CONSTRUCTOR_HANDSHAKE holds two descriptors, "written,awaited": the constructor writes a byte
// to the first once it runs and waits for a byte on the second before it calls GModule.
#include <gmodule.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

__attribute__((constructor)) static void callGModuleWhileOpened(void) {
    const char* handshake = getenv("TAMSEL_TEST_CONSTRUCTOR_HANDSHAKE");
    int written = -1;
    int awaited = -1;
    if (handshake == NULL || sscanf(handshake, "%d,%d", &written, &awaited) != 2) {
        return;
    }
    char byte = 'c';
    if (write(written, &byte, 1) != 1 || read(awaited, &byte, 1) != 1) {
        return;
    }
    // The other thread has said it is about to call GModule: give it the time to get inside.
    const struct timespec pause = {0, 200 * 1000 * 1000};
    nanosleep(&pause, NULL);
    GModule* program = g_module_open(NULL, 0);
    if (program != NULL) {
        g_module_close(program);
    }
}

__attribute__((visibility("default"))) int tamsel_test_module_entry(void) {
    return 42;
}

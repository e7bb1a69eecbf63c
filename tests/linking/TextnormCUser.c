/* A C program that uses the text normalization library and nothing else, as an outside
 * caller would: it must link with the library's own dependencies only. */
#include <stdio.h>

#include "textnorm/include/textnorm.h"

int main(void) {
    char* spoken = nemo_tn_normalize("12");
    if (spoken == NULL) {
        return 1;
    }
    printf("%s %s\n", nemo_version(), spoken);
    nemo_free_string(spoken);
    return 0;
}

/* A stand-in of the platform's liblog.so: lines go to stderr. */
#include <stdio.h>

#include "android/log.h"

int __android_log_write(int prio, const char* tag, const char* text) {
    return fprintf(stderr, "%d/%s: %s\n", prio, tag ? tag : "", text ? text : "");
}

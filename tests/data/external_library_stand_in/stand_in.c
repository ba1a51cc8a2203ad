/* A stand-in external data-source library for the library-call data source's tests. No real
 * library of an application's author is part of this system; this one exports the entry points
 * in C linkage and behaves as its first text tells:
 *
 *   "rows R N"  R rows of N values: the N texts that follow, each with "@" and the row counter
 *               context word; the call answers N
 *   "fail N"    the call fails (-1) and the error code becomes 42
 *   "fault N"   the call writes through a null pointer
 *   "block N"   the call waits until StandInRelease, then answers 0
 *   "long R N"  as "rows", but every value reports a length 100 bytes beyond the buffer
 *   "badrow N"  answers N, and fetching a row fails with 7
 *
 * N counts the texts after the first; every text received and every call's context words are
 * recorded for the test to read through the StandIn... exports. Built four ways: complete,
 * without ExtSrcErrorCode, without ExtSrcFetchNextRow, and complete with a constructor that
 * marks the process's environment (CORVANE_STAND_IN_LOADED) as soon as the library is loaded. */

#define _GNU_SOURCE
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))
#define MAX_TEXTS 1024
#define MAX_CALLS 4096
#define TEXT_ROOM 64

typedef struct {
    char name[24];
    int words[5];
    int thread;
} CallRecord;

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
static CallRecord g_calls[MAX_CALLS];
static int g_callCount;
static char g_texts[MAX_TEXTS][TEXT_ROOM];
static int g_textCount;
static char g_verb[16];
static int g_rows;
static int g_rowsGiven;
static int g_errorCode;
static int g_blocked;
static int g_released;
static int g_returned;

#ifdef STAND_IN_MARKS_LOAD
__attribute__((constructor)) static void MarkLoad(void) {
    setenv("CORVANE_STAND_IN_LOADED", "1", 1);
}
#endif

static void Record(const char* name, const int* context) {
    pthread_mutex_lock(&g_lock);
    if (g_callCount < MAX_CALLS) {
        CallRecord* record = &g_calls[g_callCount++];
        snprintf(record->name, sizeof(record->name), "%s", name);
        memcpy(record->words, context, sizeof(record->words));
        record->thread = (int)gettid();
    }
    pthread_mutex_unlock(&g_lock);
}

EXPORT void StandInReset(void) {
    pthread_mutex_lock(&g_lock);
    g_callCount = 0;
    g_textCount = 0;
    g_verb[0] = 0;
    g_rows = 0;
    g_rowsGiven = 0;
    g_errorCode = 0;
    g_blocked = 0;
    g_released = 0;
    g_returned = 0;
    pthread_mutex_unlock(&g_lock);
}

EXPORT int StandInCallCount(void) {
    return g_callCount;
}
EXPORT const char* StandInCallName(int index) {
    return g_calls[index].name;
}
EXPORT int StandInCallWord(int index, int word) {
    return g_calls[index].words[word];
}
EXPORT int StandInCallThread(int index) {
    return g_calls[index].thread;
}
EXPORT int StandInTextCount(void) {
    return g_textCount;
}
EXPORT const char* StandInText(int index) {
    return g_texts[index];
}

/* Whether a blocking call is inside the library / has returned. */
EXPORT int StandInBlocked(void) {
    pthread_mutex_lock(&g_lock);
    int blocked = g_blocked;
    pthread_mutex_unlock(&g_lock);
    return blocked;
}
EXPORT int StandInReturned(void) {
    pthread_mutex_lock(&g_lock);
    int returned = g_returned;
    pthread_mutex_unlock(&g_lock);
    return returned;
}
EXPORT void StandInRelease(void) {
    pthread_mutex_lock(&g_lock);
    g_released = 1;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

EXPORT int ExtSrcConnect(int* context) {
    Record("connect", context);
    /* Word 0 is the library's own from here on. */
    context[0] = 7777;
    return 0;
}

EXPORT int ExtSrcDisconnect(int* context) {
    Record("disconnect", context);
    return 0;
}

EXPORT int ExtSrcExecuteQuery(int* context, ...) {
    Record("execute", context);
    va_list texts;
    va_start(texts, context);
    const char* first = va_arg(texts, const char*);
    int rows = 0;
    int count = 0;
    char verb[16] = {0};
    if (sscanf(first, "%15s %d %d", verb, &rows, &count) < 2) {
        va_end(texts);
        return -1;
    }
    if (strcmp(verb, "rows") != 0 && strcmp(verb, "long") != 0) {
        count = rows;
        rows = 0;
    }
    pthread_mutex_lock(&g_lock);
    snprintf(g_verb, sizeof(g_verb), "%s", verb);
    g_rows = rows;
    g_rowsGiven = 0;
    g_textCount = 0;
    snprintf(g_texts[g_textCount++], TEXT_ROOM, "%s", first);
    for (int i = 0; i < count && g_textCount < MAX_TEXTS; ++i) {
        snprintf(g_texts[g_textCount++], TEXT_ROOM, "%s", va_arg(texts, const char*));
    }
    pthread_mutex_unlock(&g_lock);
    va_end(texts);

    if (strcmp(verb, "fail") == 0) {
        g_errorCode = 42;
        return -1;
    }
    if (strcmp(verb, "fault") == 0) {
        *(volatile int*)0 = 1;
        return 0;
    }
    if (strcmp(verb, "block") == 0) {
        pthread_mutex_lock(&g_lock);
        g_blocked = 1;
        while (!g_released) {
            pthread_cond_wait(&g_changed, &g_lock);
        }
        g_blocked = 0;
        g_returned = 1;
        pthread_mutex_unlock(&g_lock);
        return 0;
    }
    return count;
}

#ifndef STAND_IN_WITHOUT_FETCH_NEXT_ROW
EXPORT int ExtSrcFetchNextRow(int* context) {
    Record("fetch", context);
    if (strcmp(g_verb, "badrow") == 0) {
        g_errorCode = 7;
        return 7;
    }
    if (g_rowsGiven >= g_rows) {
        return -2;
    }
    ++g_rowsGiven;
    return 0;
}
#endif

EXPORT int ExtSrcGetNextColumn(int* context, char* buffer, int size, int* length) {
    Record("column", context);
    const int column = context[2];
    if (column < 0 || column + 1 >= g_textCount) {
        g_errorCode = 9;
        return -1;
    }
    const int written = snprintf(buffer, (size_t)size, "%s@%d", g_texts[column + 1], context[1]);
    *length = (written < size ? written : size - 1) + 1;
    if (strcmp(g_verb, "long") == 0) {
        *length = size + 100;
    }
    return 0;
}

#ifndef STAND_IN_WITHOUT_ERROR_CODE
EXPORT int ExtSrcErrorCode(int* context) {
    Record("error", context);
    return g_errorCode;
}
#endif

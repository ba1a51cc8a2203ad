#pragma once
// Which compiler archive the Java machine of a test process has on its class path. The machine
// starts once per process, so a test that needs another archive than the one already in use is
// skipped; ctest runs every case in a process of its own, where none is skipped.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace corvane::test {

enum class Compiler { kShipped, kScripted, kIncomplete, kNone };

inline Compiler g_compilerInUse = Compiler::kNone;
inline bool g_machineStarted = false;

inline const char* JarOf(Compiler compiler) {
    switch (compiler) {
        case Compiler::kShipped:
            return CORVANE_CVCOMPILER_JAR;
        case Compiler::kScripted:
            return CORVANE_SCRIPTED_COMPILER_JAR;
        case Compiler::kIncomplete:
            return CORVANE_INCOMPLETE_COMPILER_JAR;
        case Compiler::kNone:
            break;
    }
    return "";
}

// True when the machine runs (or will start) with the given compiler archive.
inline bool UseCompiler(Compiler compiler) {
    if (g_machineStarted) {
        return g_compilerInUse == compiler;
    }
    // The program's window library sets the locale from the environment before any Java runs,
    // and the machine names files in the locale's encoding.
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("CLASSPATH", JarOf(compiler), 1);
    g_compilerInUse = compiler;
    g_machineStarted = true;
    return true;
}

}  // namespace corvane::test

#define REQUIRE_COMPILER(kind)                                                     \
    do {                                                                           \
        if (!corvane::test::UseCompiler(kind)) {                                   \
            GTEST_SKIP() << "this process's machine has another compiler archive"; \
        }                                                                          \
    } while (0)

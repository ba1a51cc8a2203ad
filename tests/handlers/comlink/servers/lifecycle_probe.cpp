// Loads comlink into a fresh process and reports on its apartment thread, for the tests that
// must see a whole process: "unload" loads and unloads the module, "exit" loads it and ends the
// process with the module still loaded. Reports are lines of "name=value".

#include <dirent.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int ThreadCount() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return -1;
    }
    int count = 0;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    closedir(tasks);
    return count;
}

// Runs after comlink's own exit code, since it was registered before the module was loaded.
void ReportAtExit() {
    std::printf("threads-after-exit=%d\n", ThreadCount());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s unload|exit <module>\n", argv[0]);
        return 2;
    }
    const bool unload = std::strcmp(argv[1], "unload") == 0;
    if (!unload) {
        std::atexit(ReportAtExit);
    }
    std::printf("threads-before=%d\n", ThreadCount());
    void* module = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::printf("error=%s\n", dlerror());
        return 1;
    }
    std::printf("threads-loaded=%d\n", ThreadCount());
    using VersionCall = uint32_t (*)();
    auto version = reinterpret_cast<VersionCall>(dlsym(module, "GetHandlerVersion"));
    std::printf("version=%x\n", version != nullptr ? version() : 0u);
    // Unloaded at once: the apartment thread may not have asked for its first message yet.
    if (unload) {
        dlclose(module);
        void* again = dlopen(argv[2], RTLD_NOW | RTLD_NOLOAD);
        std::printf("still-mapped=%d\n", again != nullptr ? 1 : 0);
        std::printf("threads-after-unload=%d\n", ThreadCount());
    }
    std::fflush(stdout);
    return 0;
}

// Holds a file open without sharing it, as another program might, or with --load loads it as a
// library (a DLL), as a program that uses it does, until its standard input ends. Says "held" once
// it holds it. Usage: hold_file [--load] PATH
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const bool load = argc == 3 && std::strcmp(argv[1], "--load") == 0;
    if (argc != 2 && !load) {
        std::fputs("usage: hold_file [--load] PATH\n", stderr);
        return 2;
    }
    const char* path = argv[argc - 1];
    HANDLE file = INVALID_HANDLE_VALUE;
    HMODULE library = nullptr;
    if (load)
        library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);  // its DLLs beside it
    else
        file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (load ? library == nullptr : file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: %s cannot be %s (error %lu)\n", path, load ? "loaded" : "opened",
                     GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    if (load)
        FreeLibrary(library);
    else
        CloseHandle(file);
    return 0;
}

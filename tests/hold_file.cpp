// Holds a file open without sharing it, as another program might, or with --load loads it as a
// library (a DLL), as a program that uses it does, until its standard input ends. Says "held" once
// it holds it. Usage: hold_file [--load] PATH [FOLDER SETUP [ARGUMENT...]]
// With FOLDER and SETUP, it runs SETUP and takes PATH up at the moment SETUP first moves a file
// into FOLDER, just before that move, so that it happens while the files move and not by chance:
// SETUP runs under it as under a debugger, which stops it there. It says "ended N" when SETUP has
// ended with status N, and holds on.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

namespace {

bool load = false;
const char* path = nullptr;
HANDLE file = INVALID_HANDLE_VALUE;
HMODULE library = nullptr;

bool takeUp()
{
    if (load)
        library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);  // its DLLs beside it
    else
        file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (load ? library == nullptr : file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: %s cannot be %s (error %lu)\n", path, load ? "loaded" : "opened",
                     GetLastError());
        return false;
    }
    std::puts("held");
    std::fflush(stdout);
    return true;
}

// Whether the call that stopped at NtSetInformationFile renames a file into FOLDER\.
bool movesInto(HANDLE process, const CONTEXT& call, const std::wstring& folder)
{
    constexpr ULONG renameInformation = 10;  // FileRenameInformation
    ULONG informationClass = 0;             // the fifth argument, above the return address and the spill area
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, reinterpret_cast<void*>(call.Rsp + 0x28), &informationClass,
                           sizeof informationClass, &read) ||
        informationClass != renameInformation)
        return false;
    // FILE_RENAME_INFORMATION: flags, RootDirectory, FileNameLength, then the name ("\??\C:\...").
    ULONG nameBytes = 0;
    if (!ReadProcessMemory(process, reinterpret_cast<void*>(call.R8 + 16), &nameBytes, sizeof nameBytes, &read))
        return false;
    std::wstring name(nameBytes / sizeof(wchar_t), L'\0');
    if (!ReadProcessMemory(process, reinterpret_cast<void*>(call.R8 + 20), name.data(), nameBytes, &read))
        return false;
    if (name.rfind(L"\\??\\", 0) == 0)
        name.erase(0, 4);
    const std::wstring prefix = folder + L"\\";
    return name.size() > prefix.size() && _wcsnicmp(name.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Runs the setup under this program, with a breakpoint at ntdll's NtSetInformationFile, through
// which every rename goes; each call is looked at, then goes on from its first instruction stepped
// alone, the breakpoint put back after it. Returns the setup's status, or -1.
long runSetup(const std::wstring& folder, std::string commandLine)
{
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION setup{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        nullptr, &start, &setup)) {
        std::fprintf(stderr, "hold_file: cannot start %s (error %lu)\n", commandLine.c_str(), GetLastError());
        return -1;
    }
    // ntdll sits at the same address in every process; its code there is checked to be the same.
    auto* entry = reinterpret_cast<BYTE*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSetInformationFile"));
    const BYTE original = *entry;
    const BYTE breakpoint = 0xCC;
    auto put = [&](BYTE byte) {
        BYTE there[16];
        SIZE_T done = 0;
        if (byte == breakpoint && (!ReadProcessMemory(setup.hProcess, entry, there, sizeof there, &done) ||
                                   std::memcmp(there, entry, sizeof there) != 0))
            return false;
        return WriteProcessMemory(setup.hProcess, entry, &byte, 1, &done) && done == 1 &&
               FlushInstructionCache(setup.hProcess, entry, 1);
    };
    std::map<DWORD, HANDLE> threads;
    bool armed = false, taken = false;
    DWORD stepping = 0;
    for (;;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, INFINITE)) {
            std::fprintf(stderr, "hold_file: lost the setup (error %lu)\n", GetLastError());
            return -1;
        }
        DWORD continuation = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            threads[event.dwThreadId] = event.u.CreateProcessInfo.hThread;
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            armed = put(breakpoint);
            if (!armed)
                std::fprintf(stderr, "hold_file: cannot stop the setup at its renames (error %lu)\n", GetLastError());
            break;
        case CREATE_THREAD_DEBUG_EVENT:
            threads[event.dwThreadId] = event.u.CreateThread.hThread;
            break;
        case EXIT_THREAD_DEBUG_EVENT:
            threads.erase(event.dwThreadId);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            CloseHandle(setup.hThread);
            CloseHandle(setup.hProcess);
            if (!taken)
                std::fprintf(stderr, "hold_file: the setup moved no file into the folder\n");
            return taken ? static_cast<long>(event.u.ExitProcess.dwExitCode) : -1;
        case EXCEPTION_DEBUG_EVENT: {
            const DWORD code = event.u.Exception.ExceptionRecord.ExceptionCode;
            const auto thread = threads.find(event.dwThreadId);
            CONTEXT context{};
            context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
            const bool known = thread != threads.end() && GetThreadContext(thread->second, &context);
            const auto at = reinterpret_cast<BYTE*>(event.u.Exception.ExceptionRecord.ExceptionAddress);
            if (code == EXCEPTION_BREAKPOINT && known && (at == entry || at == entry + 1)) {
                context.Rip = reinterpret_cast<DWORD64>(entry);  // the call begins again, as it was
                if (armed && !taken && movesInto(setup.hProcess, context, folder)) {
                    put(original);
                    armed = false;
                    taken = true;
                    if (!takeUp())
                        return -1;
                } else if (armed) {
                    put(original);
                    context.EFlags |= 0x100;  // one instruction, then the breakpoint goes back
                    stepping = event.dwThreadId;
                }
                SetThreadContext(thread->second, &context);
            } else if (code == EXCEPTION_SINGLE_STEP && known && event.dwThreadId == stepping) {
                context.EFlags &= ~0x100u;
                SetThreadContext(thread->second, &context);
                stepping = 0;
                armed = put(breakpoint);
            } else if (code != EXCEPTION_BREAKPOINT) {  // the loader's own breakpoint needs nothing
                continuation = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        }
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continuation);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--load") == 0) {
        load = true;
        ++first;
    }
    if (argc - first != 1 && argc - first < 3) {
        std::fputs("usage: hold_file [--load] PATH [FOLDER SETUP [ARGUMENT...]]\n", stderr);
        return 2;
    }
    path = argv[first];
    if (argc - first == 1) {
        if (!takeUp())
            return 1;
    } else {
        std::string commandLine = std::string("\"") + argv[first + 2] + "\"";
        for (int i = first + 3; i < argc; ++i)
            commandLine += std::string(" ") + argv[i];
        std::wstring folder(MAX_PATH, L'\0');
        folder.resize(static_cast<std::size_t>(
            MultiByteToWideChar(CP_ACP, 0, argv[first + 1], -1, folder.data(), MAX_PATH) - 1));
        const long status = runSetup(folder, commandLine);
        if (status < 0)
            return 1;
        std::printf("ended %ld\n", status);
        std::fflush(stdout);
    }
    while (std::getchar() != EOF) {
    }
    if (load)
        FreeLibrary(library);
    else
        CloseHandle(file);
    return 0;
}

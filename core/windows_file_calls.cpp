#include "core/file_calls.h"
#include "core/platform_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <windows.h>
#include <aclapi.h>

namespace korvalla {

namespace {

std::string narrowed(std::wstring_view wide)
{
    std::string utf8(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr),
                     '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}

// The system's own words for the errors that have no match among Linux's.
class Win32Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "win32"; }

    std::string message(int code) const override
    {
        wchar_t* text = nullptr;
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring wide(text ? text : L"", length);
        ::LocalFree(text);
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
            wide.pop_back();
        if (wide.empty())
            return "system error " + std::to_string(code);
        return narrowed(wide);
    }
};

std::wstring widened(const std::string& utf8)
{
    std::wstring wide(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                            nullptr, 0),
                      L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          static_cast<int>(wide.size()));
    return wide;
}

std::error_code errorOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_WRITE_PROTECT:
        return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_FILE_TOO_LARGE:
        return std::make_error_code(std::errc::file_too_large);
    default:
        static const Win32Category win32;
        return {static_cast<int>(code), win32};
    }
}

std::error_code lastError()
{
    return errorOf(::GetLastError());
}

OVERLAPPED at(Offset offset)
{
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

HANDLE handleOf(FileCalls::Handle file)
{
    return reinterpret_cast<HANDLE>(file);
}

// FILETIME counts 100 ns from 1601; the identity counts nanoseconds from 1970.
std::int64_t nanoseconds(std::int64_t ticks)
{
    constexpr std::int64_t ticksFrom1601To1970 = 116'444'736'000'000'000;
    return (ticks - ticksFrom1601To1970) * 100;
}

// Reads and writes are made in pieces a DWORD can count.
DWORD piece(std::size_t size)
{
    return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

// Removes the new files of rewrites of the same state that programs which have ended left in
// `folder`.
void removeLeftovers(const std::string& folder, const std::string& prefix)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(widened(folder + "\\" + prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const std::wstring wideFolder = widened(folder + "\\");
    do {
        const std::optional<unsigned long> process = rewriteFileProcess(narrowed(found.cFileName), prefix);
        if (!process)
            continue;
        const HANDLE running = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(*process));
        if (running)
            ::CloseHandle(running);
        else if (::GetLastError() == ERROR_INVALID_PARAMETER)
            ::DeleteFileW((wideFolder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// The access list of a file where it has rules of its own or is protected from its folder's: one
// that the folder alone gave, a new file beside it is given anew, and a file system without access
// lists (FAT) has none.
class OwnAccessList {
public:
    explicit OwnAccessList(const std::wstring& path)
    {
        if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &list_, nullptr, &security_) != ERROR_SUCCESS) {
            security_ = nullptr;
            return;
        }
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (!list_ || !::GetSecurityDescriptorControl(security_, &control, &revision))
            return;
        protected_ = control & SE_DACL_PROTECTED;
        own_ = protected_;
        for (DWORD i = 0; i < list_->AceCount && !own_; ++i) {
            void* ace = nullptr;
            own_ = ::GetAce(list_, i, &ace) && !(static_cast<const ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE);
        }
    }
    ~OwnAccessList() { ::LocalFree(security_); }
    OwnAccessList(const OwnAccessList&) = delete;
    OwnAccessList& operator=(const OwnAccessList&) = delete;

    bool any() const { return own_; }

    // Gives the list to `file`, open with WRITE_DAC; the rules it inherited, `file` inherits anew.
    bool giveTo(HANDLE file, std::error_code& error) const
    {
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION |
            (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
        const DWORD code = ::SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, list_, nullptr);
        if (code == ERROR_SUCCESS)
            return true;
        error = code == ERROR_ACCESS_DENIED ? rewriteRefusal(RewriteRefusal::AttributesNotKept, EACCES)
                                            : errorOf(code);
        return false;
    }

private:
    PSECURITY_DESCRIPTOR security_ = nullptr;
    PACL list_ = nullptr;
    bool protected_ = false;
    bool own_ = false;
};

class Win32FileCalls final : public FileCalls {
public:
    Handle open(const std::string& path, Opening opening, std::error_code& error) override
    {
        // Sharing everything lets an emulator keep the file open while the editor saves, as it
        // may on Linux.
        const std::wstring name = widened(path);
        const HANDLE file = ::CreateFileW(
            name.c_str(), opening == Opening::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            opening == Opening::WriteOrCreate ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return reinterpret_cast<Handle>(file);
        const DWORD code = ::GetLastError();
        // A folder is refused as "access denied"; Linux says what it is.
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            error = std::make_error_code(std::errc::is_a_directory);
        else
            error = errorOf(code);
        return -1;
    }

    std::size_t read(Handle file, Offset offset, Byte* bytes, std::size_t size,
                     std::error_code& error) override
    {
        OVERLAPPED position = at(offset);
        DWORD got = 0;
        if (!::ReadFile(handleOf(file), bytes, piece(size), &got, &position) &&
            ::GetLastError() != ERROR_HANDLE_EOF)
            error = lastError();
        return got;
    }

    std::size_t write(Handle file, Offset offset, const Byte* bytes, std::size_t size,
                      std::error_code& error) override
    {
        OVERLAPPED position = at(offset);
        DWORD put = 0;
        if (!::WriteFile(handleOf(file), bytes, piece(size), &put, &position))
            error = lastError();
        return put;
    }

    FileIdentity identity(Handle file, std::error_code& error) override
    {
        // A device (NUL, COM1) or a pipe is no file of bytes, whatever else the system says of it:
        // some of them answer none of the questions below.
        if (::GetFileType(handleOf(file)) != FILE_TYPE_DISK)
            return FileIdentity{.regular = false};
        FILE_ID_INFO id{};
        FILE_STANDARD_INFO size{};
        FILE_BASIC_INFO times{};
        if (!::GetFileInformationByHandleEx(handleOf(file), FileIdInfo, &id, sizeof id) ||
            !::GetFileInformationByHandleEx(handleOf(file), FileStandardInfo, &size, sizeof size) ||
            !::GetFileInformationByHandleEx(handleOf(file), FileBasicInfo, &times, sizeof times)) {
            error = lastError();
            return {};
        }
        // File ids are 128 bits on ReFS; NTFS uses the low 64.
        std::uint64_t low = 0, high = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        constexpr DWORD notRegular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
        return FileIdentity{
            .regular = !(times.FileAttributes & notRegular),
            .systemFile = false,
            .links = size.NumberOfLinks,
            .device = id.VolumeSerialNumber ^ high,
            .file = low,
            .length = static_cast<std::uint64_t>(size.EndOfFile.QuadPart),
            .modified = nanoseconds(times.LastWriteTime.QuadPart),
            .changed = nanoseconds(times.ChangeTime.QuadPart),
        };
    }

    void flush(Handle file, std::error_code& error) override
    {
        // Consoles and pipes have nothing to flush.
        if (!::FlushFileBuffers(handleOf(file)) && ::GetFileType(handleOf(file)) == FILE_TYPE_DISK)
            error = lastError();
    }

    void cut(Handle file, Offset length, std::error_code& error) override
    {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
        if (!::SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end))
            error = lastError();
    }

    void close(Handle file, std::error_code& error) override
    {
        if (!::CloseHandle(handleOf(file)))
            error = lastError();
    }

    Handle createBeside(const std::string& target, std::string& created, std::error_code& error) override
    {
        // The new file's attributes (hidden, archive) are the old file's. The read-only attribute
        // is left off: the new file is written first, and a file that may only be read is refused
        // before a rewrite.
        const DWORD attributes = ::GetFileAttributesW(widened(target).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = lastError();
            return -1;
        }
        // So are the rules of its access list that the folder did not give it.
        const OwnAccessList accessList(widened(target));
        const std::string::size_type slash = target.find_last_of("\\/");
        const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
        removeLeftovers(folder, rewriteFilePrefix(target));
        const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
        for (unsigned attempt = 0;; ++attempt) {
            created = folder + "\\" + rewriteFileName(target, ::GetCurrentProcessId(), attempt);
            // Shared for deletion, so that it can be moved into place while it is still open.
            const HANDLE file = ::CreateFileW(widened(created).c_str(),
                                              GENERIC_READ | GENERIC_WRITE | (accessList.any() ? WRITE_DAC : 0),
                                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                              kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                if (!accessList.any() || accessList.giveTo(file, error))
                    return reinterpret_cast<Handle>(file);
                ::CloseHandle(file);
                ::DeleteFileW(widened(created).c_str());
                created.clear();
                return -1;
            }
            const DWORD code = ::GetLastError();
            if (code == ERROR_FILE_EXISTS && attempt < 100)
                continue;
            error = code == ERROR_ACCESS_DENIED ? rewriteRefusal(RewriteRefusal::FolderRefusesNewFiles, EACCES)
                                                : errorOf(code);
            created.clear();
            return -1;
        }
    }

    void replace(Handle, const std::string& created, const std::string& to, std::error_code& error) override
    {
        const std::wstring target = widened(to);
        if (::MoveFileExW(widened(created).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        const DWORD code = ::GetLastError();
        // A file that another program holds open without sharing its deletion cannot be replaced,
        // and the move says "access denied" of it; an opening to delete it tells the two apart.
        if (code == ERROR_ACCESS_DENIED) {
            const HANDLE held = ::CreateFileW(target.c_str(), DELETE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (held != INVALID_HANDLE_VALUE)
                ::CloseHandle(held);
            else if (::GetLastError() == ERROR_SHARING_VIOLATION) {
                error = errorOf(ERROR_SHARING_VIOLATION);
                return;
            }
        }
        error = errorOf(code);
    }

    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
    void flushFolder(const std::string&, std::error_code&) override
    {
    }

    void remove(const std::string& path, std::error_code& error) override
    {
        if (!::DeleteFileW(widened(path).c_str()))
            error = lastError();
    }
};

}  // namespace

FileCalls& platformFileCalls()
{
    static Win32FileCalls calls;
    return calls;
}

// Windows has no file-size limit that ends a program; a write past a volume's limit just fails.
void ignoreFileSizeLimitSignal()
{
}

std::filesystem::path platformPath(const std::string& name)
{
    return std::u8string(name.begin(), name.end());
}

std::string nameOfPath(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

}  // namespace korvalla

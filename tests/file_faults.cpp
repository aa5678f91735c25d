#include "tests/file_faults.h"

#include "tests/fault_recorder.h"

#include <utility>

namespace korvalla::testing {

namespace {

class FaultyFileCalls final : public FileCalls {
public:

    FaultRecorder<FileCall> recorder;
    bool coarseTimes = false;
    std::uint64_t bytesRead = 0;

    Handle open(const std::string& path, Opening opening, std::error_code& error) override
    {
        return failsNow(FileCall::Open, opening == Opening::Read ? "open to read" : "open", error)
                   ? -1
                   : system().open(path, opening, error);
    }

    std::size_t read(Handle file, Offset offset, Byte* bytes, std::size_t size,
                     std::error_code& error) override
    {
        const int code = recorder.failsNow(FileCall::Read, "read");
        if (code == readsNothing)
            return 0;
        if (code != 0) {
            error = {code, std::generic_category()};
            return 0;
        }
        const std::size_t got = system().read(file, offset, bytes, size, error);
        bytesRead += got;
        return got;
    }

    std::size_t write(Handle file, Offset offset, const Byte* bytes, std::size_t size,
                      std::error_code& error) override
    {
        return failsNow(FileCall::Write, "write", error)
                   ? 0
                   : system().write(file, offset, bytes, size, error);
    }

    FileIdentity identity(Handle file, std::error_code& error) override
    {
        if (failsNow(FileCall::Identity, "identity", error))
            return {};
        FileIdentity identity = system().identity(file, error);
        // Rounds both times down to a whole step, so that two changes within one step carry equal
        // times. For example, 250'000'000'123 becomes 200'000'000'000.
        if (coarseTimes) {
            constexpr std::int64_t step = 100'000'000'000;
            identity.modified -= identity.modified % step;
            identity.changed -= identity.changed % step;
        }
        return identity;
    }

    void flush(Handle file, std::error_code& error) override
    {
        if (!failsNow(FileCall::Flush, "flush", error))
            system().flush(file, error);
    }

    void cut(Handle file, Offset length, std::error_code& error) override
    {
        if (!failsNow(FileCall::Cut, "cut", error))
            system().cut(file, length, error);
    }

    void close(Handle file, std::error_code& error) override
    {
        // The real close happens even when a failure is reported, or the handle would leak. Its
        // own result then goes to ignored, so that it cannot overwrite the error the test asked
        // for.
        const bool fails = failsNow(FileCall::Close, "close", error);
        std::error_code ignored;
        system().close(file, fails ? ignored : error);
    }

    Handle createBeside(const std::string& target, std::string& created, std::error_code& error) override
    {
        // On a failure no file is made and created keeps its old value.
        return failsNow(FileCall::CreateBeside, "create beside", error)
                   ? -1
                   : system().createBeside(target, created, error);
    }

    void replace(Handle file, const std::string& created, const std::string& to, std::error_code& error) override
    {
        // A failure skips the real replace, so both paths stay as they were unless the test's
        // alongside changes them.
        if (!failsNow(FileCall::Replace, "replace", error))
            system().replace(file, created, to, error);
    }

    // A failing folder flush has done the replace before it; only its flush is in doubt.
    void flushFolder(const std::string& path, std::error_code& error) override
    {
        if (!failsNow(FileCall::FlushFolder, "flush folder", error))
            system().flushFolder(path, error);
    }

    void remove(const std::string& path, std::error_code& error) override
    {
        if (!failsNow(FileCall::Remove, "remove", error))
            system().remove(path, error);
    }

private:
    static FileCalls& system() { return platformFileCalls(); }

    FileCallsInPlace inPlace_{*this};

    // Records the call and tells whether it is the one to fail; `error` is then set.
    bool failsNow(FileCall call, const char* name, std::error_code& error)
    {
        // Any alongside action has already run when this returns. With code 0 the error is not
        // touched and the real call follows, so it meets whatever that action changed.
        const int code = recorder.failsNow(call, name);
        if (code != 0)
            error = {code, std::generic_category()};
        return code != 0;
    }
};

// One instance serves the whole program, so its state carries over between tests. takeCalls clears
// the record and the pending failures, but coarseTimes stays until countTimesCoarsely(false).
FaultyFileCalls faulty;

}  // namespace

// With nth 2, the next such call works, the one after fails, and later ones work again, since a
// failure is used up once it fires. Setting another for the same call replaces the pending one.
void failCall(FileCall call, int nth, int error, std::function<void()> alongside)
{
    faulty.recorder.fail(call, nth, error, std::move(alongside));
}

void countTimesCoarsely(bool coarsely)
{
    faulty.coarseTimes = coarsely;
}

// Also drops failures that have not fired yet, so take the calls before setting up the next
// failure.
std::vector<std::string> takeCalls()
{
    return faulty.recorder.take();
}

std::uint64_t takeBytesRead()
{
    return std::exchange(faulty.bytesRead, 0);
}

}  // namespace korvalla::testing

/*
 * Chooses the file calls in force, words the refusals of a rewrite, and builds and parses the
 * names of its new files. FileCallsInPlace sets the pointer that fileCalls() consults each time.
 * rewriteFileName() and rewriteFileProcess() must agree on the layout of a name.
 */
#include "core/file_calls.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace korvalla {

namespace {

FileCalls* replacement = nullptr;

class RefusalCategory final : public std::error_category {
public:
    explicit constexpr RefusalCategory(const char* words) : words_(words) {}
    const char* name() const noexcept override { return "rewrite"; }
    std::string message(int reason) const override
    {
        return std::string(words_) + " (" + std::generic_category().message(reason) + ")";
    }

private:
    const char* words_;
};

// In the order of RewriteRefusal, whose values index this array. An error code points to its
// category, so these must outlive every code made from them.
const std::array<RefusalCategory, 4> refusals{{
    RefusalCategory("its folder does not let this program make the new file that a save writes first"),
    RefusalCategory("the new file could not be given the old one's owner and group"),
    RefusalCategory("the new file could not be given the old one's permissions"),
    RefusalCategory("the new file could not be given the old one's access list and extended attributes"),
}};

}  // namespace

// [[gnu::hot]]: the calls of a plain save sit side by side (see save_state_file.cpp).
[[gnu::hot]] FileCalls& fileCalls()
{
    return replacement ? *replacement : platformFileCalls();
}

std::error_code rewriteRefusal(RewriteRefusal refusal, int reason)
{
    return {reason, refusals[static_cast<std::size_t>(refusal)]};
}

// FNV-1a of the path, the same in every build, so that a later run finds what an earlier one left.
std::string rewriteFilePrefix(const std::string& target)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : target)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%08x-", static_cast<unsigned>(hash));
    return digits;
}

std::string rewriteFileName(const std::string& target, unsigned long process, unsigned attempt)
{
    return rewriteFilePrefix(target) + std::to_string(process) + "-" + std::to_string(attempt) +
           std::string(rewriteFileEnd);
}

std::optional<unsigned long> rewriteFileProcess(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || !name.ends_with(rewriteFileEnd))
        return std::nullopt;
    name.remove_prefix(prefix.size());
    unsigned long process = 0;
    const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), process);
    // rewriteFileEnd is still at the end of the name, so its dot stops the number and `end` stays
    // inside. After the prefix, "1234-0.korvalla" gives 1234 and "1234.korvalla" gives none.
    if (failed != std::errc() || end == name.data() || *end != '-')
        return std::nullopt;
    return process;
}

FileCallsInPlace::FileCallsInPlace(FileCalls& calls) : before_(replacement)
{
    replacement = &calls;
}

// Nested replacements must end in the reverse order of their making, or a pointer to an ended one
// comes back.
FileCallsInPlace::~FileCallsInPlace()
{
    replacement = before_;
}

}  // namespace korvalla

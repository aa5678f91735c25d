#include "core/file_calls.h"

namespace korvalla {

namespace {

FileCalls* replacement = nullptr;

}  // namespace

// [[gnu::hot]]: the calls of a plain save sit side by side (see save_state_file.cpp).
[[gnu::hot]] FileCalls& fileCalls()
{
    return replacement ? *replacement : platformFileCalls();
}

void replaceFileCalls(FileCalls* calls)
{
    replacement = calls;
}

}  // namespace korvalla

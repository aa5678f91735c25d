#include "core/file_calls.h"

namespace korvalla {

namespace {

FileCalls* replacement = nullptr;

}  // namespace

FileCalls& fileCalls()
{
    return replacement ? *replacement : platformFileCalls();
}

void replaceFileCalls(FileCalls* calls)
{
    replacement = calls;
}

}  // namespace korvalla

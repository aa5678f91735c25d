#pragma once

// The least a save and its undo can do with plain POSIX calls, for the benchmarks to measure the
// editor against: per group one open, one positioned read of what each contiguous run replaces,
// one positioned write per run, one flush of what it wrote, one close; two looks at the file
// (fstat) per save, before the first write (only a file of bytes is written) and after the last
// group's flush. The undo is one such group that first looks at the file and reads the runs it
// checks. A load looks at the file, then reads.
#include "core/editor_state.h"
#include "tests/edit_everything.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvalla::bench {

// Contiguous runs of a group's bytes, as (first offset, bytes).
using Runs = std::vector<std::pair<Offset, std::vector<Byte>>>;
using testing::armEverything;

// A file of `size` bytes in `folder`, a pattern in its first 64 KiB and a hole after that.
std::string makeFile(const std::string& folder, const char* name, long long size);

// The write groups of a full save of `editor`: every cheat armed, the last entry of its list
// chosen, every field 9.
std::vector<Runs> saveGroups(const EditorDefinition& editor);

// Every byte of the groups, as runs.
Runs allRuns(const std::vector<Runs>& groups);

void minimalLoad(const std::string& path, const EditorDefinition& editor);
void minimalSave(const std::string& path, const std::vector<Runs>& groups);
void minimalUndo(const std::string& path, const Runs& undo);

}  // namespace korvalla::bench

// The host stand-ins write a file under a hidden temporary name beside it and rename it into
// place (CopyFileA: ".zarn-copy-XXXXXX"; profile and font-list writes: ".<name>.<pid>-<n>.tmp").
// A run killed in between leaves that file behind; the next write into the same folder removes
// such left-overs. A writer holds a lock on its temporary file until it is renamed or removed,
// so a file that another run is still writing is never taken.
#pragma once

#include <string>

namespace zarn::posix {

// Left-overs are at least this old (time of last change), besides being locked by nobody. The
// lock alone tells a live writer; the age covers the moment between creating the file and
// locking it, and file systems whose locks do not reach other machines. Ten minutes is far
// beyond one write's pauses, while a left-over never outlives the next run by long.
constexpr int kLeftoverAgeSeconds = 10 * 60;

// True for a name the stand-ins give their temporary files.
bool IsTemporaryName(const std::string& name);

// Takes the writer's lock on a freshly created temporary file; it is held until the file is
// closed.
void HoldWhileWriting(int fd);

// Removes the left-overs in a folder (host path): once per folder and process, as the first
// write there begins.
void SweepLeftovers(const std::string& hostFolder);

}  // namespace zarn::posix

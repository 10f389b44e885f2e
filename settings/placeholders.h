// Placeholders in list entries: the file name of an entry, and the expansion of an entry's
// placeholders (%apppath%, %windir%, ...) into a lower-case path. Nothing is cached.
#pragma once

#include <string>

namespace zarn {

// Every occurrence of what, left to right, replaced by with; inserted text is not scanned again.
// Case counts.
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with);

// The text after the last backslash, or the whole text when it has none.
std::string FileNameOf(const std::string& path);

// Whether text (in lower case, with its percent signs) is one of the placeholders ExpandPath
// replaces, "%apppath%" among them.
bool IsPlaceholder(const std::string& text);

// The entry with every placeholder replaced, in the fixed order of the table, all lower case.
std::string ExpandPath(const std::string& entry, const std::string& appPath);

}  // namespace zarn

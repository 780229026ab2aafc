// Scratch directories and environment entries, shared by the end-to-end runner
// and the terminal driver.
#pragma once

#include <string>

namespace scratch
{

// $TMPDIR, or /tmp.
std::string tmp_root();
// Makes a fresh directory named after name and gives its real path ("" on failure).
std::string make(const char *name);
// Removes a tree even where a test took the permissions away.
void remove_tree(const std::string &path);
// The key of a "K=V" entry (all of it when there is no '=').
std::string key_of(const std::string &entry);

} // namespace scratch

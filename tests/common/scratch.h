// Scratch directories and environment entries, shared by the end-to-end runner
// and the terminal driver.
#pragma once

#include <string>
#include <vector>

namespace scratch
{

// $TMPDIR, or /tmp.
std::string tmp_root();
// Makes a fresh directory named after name and gives its real path ("" on failure).
std::string make(const char *name);
// Removes a tree even where a test took the permissions away.
void remove_tree(const std::string &path);
// The defaults with each entry's key overridden by the entry, and the rest of the
// entries after them in their order: a key given twice reaches the shell as written.
std::vector<std::string> environment(std::vector<std::string> defaults,
                                     const std::vector<std::string> &entries);

} // namespace scratch

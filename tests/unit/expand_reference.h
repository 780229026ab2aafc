// The expansion of a word as first written: the quote state asked from the
// start of the text at each position, the whole text rebuilt per reference.
// Slow on purpose; the shell's one-pass expansion must give the same text.
#pragma once

#include <map>
#include <string>

struct ExpandReferenceEnv {
    std::map<std::string, std::string> vars;
    std::string status;
};

std::string expand_reference(const ExpandReferenceEnv &env, const std::string &word);

// Host test support: the texts a spawned child gets, shared by the ways the tests start programs.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zarn::test {

// This process's environment with env's entries added or replaced, as NAME=value texts.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& env);

// Pointers to the texts, ended by a null pointer, as exec and spawn take them.
std::vector<char*> Pointers(std::vector<std::string>& texts);

}  // namespace zarn::test

// Whether this process has mapped a shared library whose path holds `name`:
// for tests of what is loaded at start and what only on first use.
#pragma once
#include <string>

bool library_mapped(const std::string& name);

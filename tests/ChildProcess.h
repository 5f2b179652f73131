#pragma once
// Runs work in a child process, as one run of the program would be.

#include <functional>

// Its exit status, or 128 and the signal that ended it.
int InChildProcess(const std::function<int()>& work);

#pragma once
// Runs work in a child process, as one run of the program would be.

#include <functional>

// Its exit status, or 128 and the signal that ended it.
int InChildProcess(const std::function<int()>& work);
// Limits this process's address space to what it holds now, so that its next new mapping fails
// as it would where memory runs out (in a child process: the limit stays for the process's life).
void LimitAddressSpaceToNow();

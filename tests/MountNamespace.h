#pragma once
// Runs a check in a child process with a mount namespace of its own, so that the mounts it
// makes go with it. Needs root.

#include <functional>
#include <string>

enum class CNamespaceResult { Passed, Failed, Unavailable };

// The child makes its mounts private, runs prepare (the mounts; FALSE: the machine does not
// allow them) and then check; at the end it unmounts what they mounted and detaches the loop
// devices AttachLoop gave them.
CNamespaceResult RunInOwnMountNamespace(const std::function<bool()>& prepare, const std::function<bool()>& check);

// Runs a shell command (a mount tool, mkfs, losetup) with its output dropped: TRUE when it
// exits with 0.
bool Shell(const std::string& command);

// Attaches file to a free loop device, whose name it gives in device. Only in the child of
// RunInOwnMountNamespace, which detaches it after check (or a failed prepare), its mounts gone.
bool AttachLoop(const std::string& file, std::string& device);

// The test passes with Passed, is skipped with Unavailable (needs says what it needs), and fails
// otherwise.
void ExpectPassedInNamespace(CNamespaceResult result, const char* needs);

#pragma once
// Platform-internal: what a walk does with a hidden name it meets.

// A name starting with '.' that a listing of the directory dirFd leaves out: where it is a
// private name that the journal holds for an ended deletion, the file goes back under its own
// name there, wherever its drive is now. Costs nothing for any other name.
void MeetHiddenName(int dirFd, const char* name);

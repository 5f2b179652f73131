#pragma once
// Platform-internal: the signals that end a program, held while a file has a private name.

#include "PosixFileSystem.h"

#include <memory>

// SIGTERM, SIGINT and SIGHUP wait while a file is under its private name, in whatever thread they
// arrive: the last one to arrive takes effect once every deletion under way has unlinked its
// file or put it back, or has been given up by its caller (a drive that stopped answering must
// not keep the program from ending). One that a thread took just before the last hold ended
// takes effect from its handler. The dispositions are the process's: the hold is kept for the
// whole process, counted over the deletions that hold it.
class CSignalsDeferred {
public:
    explicit CSignalsDeferred(std::shared_ptr<CDeleteJob::CControl> pControl);
    CSignalsDeferred(const CSignalsDeferred&) = delete;
    CSignalsDeferred& operator=(const CSignalsDeferred&) = delete;
    ~CSignalsDeferred() { Release(*m_pControl); }

    // Lets the signals held for one job through (once), and raises a pending one when no job holds
    // them any more.
    static void Release(CDeleteJob::CControl& control);

private:
    std::shared_ptr<CDeleteJob::CControl> m_pControl;
};

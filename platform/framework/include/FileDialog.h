#pragma once
// The file-open dialog.

#include "CString.h"
#include "Types.h"

#include "ScopedOverride.h"

#include <functional>

// Asks for a file to open; FALSE when the user cancels.
BOOL AfxGetOpenFileName(CString& rPath);

// Tests answer the dialog instead of a person: the responder gives the path, or FALSE.
using CFileDialogResponder = std::function<BOOL(CString& rPath)>;
class CFileDialogResponderScope : public CScopedOverride<CFileDialogResponder> {
public:
    explicit CFileDialogResponderScope(CFileDialogResponder responder);
};

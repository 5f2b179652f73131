#pragma once
// Message boxes: modal, captioned with the application's name.

#include "CString.h"
#include "Types.h"

#include "ScopedOverride.h"

#include <functional>

// Shows text with the buttons and icon of nType (MB_...) and returns the button chosen (ID...).
int AfxMessageBox(const CString& text, UINT nType = MB_OK);

// A responder answers message boxes instead of a person (tests). It gets the text and the style.
using CMessageBoxResponder = std::function<int(const CString& text, UINT nType)>;

// Installs a responder for its lifetime; the previous one returns afterwards.
class CMessageBoxResponderScope : public CScopedOverride<CMessageBoxResponder> {
public:
    explicit CMessageBoxResponderScope(CMessageBoxResponder responder);
};

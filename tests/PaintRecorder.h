#pragma once
// Records what the views draw while it exists: each text with its place and colours.

#include "CDC.h"

#include <vector>

class CPaintRecorder : public CDC::CRecorder {
public:
    CPaintRecorder() { CDC::SetRecorder(this); }
    CPaintRecorder(const CPaintRecorder&) = delete;
    CPaintRecorder& operator=(const CPaintRecorder&) = delete;
    ~CPaintRecorder() override { CDC::SetRecorder(nullptr); }
    void OnText(const CDC::CTextRecord& r) override { texts.push_back(r); }
    std::vector<CDC::CTextRecord> texts;
};

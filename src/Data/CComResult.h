#pragma once
// Holds a result code and throws itself when a failing (negative) code is assigned, so a run of
// device calls reads as plain assignments inside one handler.
#include <cstdint>

using HRESULT = std::int32_t;

class CComResult {
public:
    CComResult() = default;

    CComResult& Set(HRESULT code) {
        code_ = code;
        return *this;
    }
    void Store(HRESULT code) { code_ = code; }
    CComResult& Assign(HRESULT code);
    void Check(HRESULT code) { Assign(code); }
    CComResult& AssignFrom(const CComResult& other) { return Assign(other.code_); }

    bool Succeeded() const { return code_ >= 0; }
    bool Failed() const { return code_ < 0; }
    HRESULT Code() const { return code_; }

private:
    HRESULT code_ = 0;
};

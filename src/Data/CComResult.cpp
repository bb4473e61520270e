/*
 * Stores the code first, so the copy thrown on failure carries it.
 */
#include "Data/CComResult.h"

CComResult& CComResult::Assign(HRESULT code) {
    code_ = code;
    if (code_ < 0) {
        throw *this;
    }
    return *this;
}

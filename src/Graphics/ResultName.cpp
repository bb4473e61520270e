/*
 * Turns a graphics result code into readable text from the program's text table, for use in log
 * lines.
 */
#include "Graphics/ResultName.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/GlTypes.h"

const char* ResultName(int32_t result) {
    switch (result) {
    case plat::kGlOk:
        return Txt(txt::ResultOk);
    case plat::kGlFalse:
        return Txt(txt::ResultFalse);
    case plat::kGlFail:
        return Txt(txt::ResultFail);
    case plat::kGlInvalidArg:
        return Txt(txt::ResultInvalidArg);
    case plat::kGlOutOfMemory:
        return Txt(txt::ResultOutOfMemory);
    case plat::kGlInvalidCall:
        return Txt(txt::ResultInvalidCall);
    case plat::kGlDeviceLost:
        return Txt(txt::ResultDeviceLost);
    case plat::kGlDeviceNotReset:
        return Txt(txt::ResultDeviceNotReset);
    case plat::kGlNotAvailable:
        return Txt(txt::ResultNotAvailable);
    case plat::kGlOutOfVideoMemory:
        return Txt(txt::ResultOutOfVideoMemory);
    // All codes without a case share this text, so a caller who needs to tell them apart must log
    // the number as well.
    default:
        return Txt(txt::ResultUnknown);
    }
}

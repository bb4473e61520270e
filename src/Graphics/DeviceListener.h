#pragma once
// Told before the graphics device is reset (and at shutdown) and after a
// successful reset. At most one listener of each type is registered.

#include <cstdint>

class DeviceListener {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void GetTypeId(uint8_t id[16]) = 0;
    virtual void OnDeviceReset() = 0;
    virtual void OnDeviceLost() = 0;
    // Takes a reference of `other` and releases it before returning.
    virtual bool IsSameType(DeviceListener* other) = 0;

protected:
    virtual ~DeviceListener() = default;
};

#pragma once
// The visual manager's device listener: tells every visual, in list order, before and after the
// graphics device resets (a window/full-screen switch is such a reset).
#include "Graphics/DeviceListener.h"

#include <cstdint>

class VisualManager;

class VisualDeviceListener : public DeviceListener {
public:
    // Starts with one reference, owned by the creator.
    explicit VisualDeviceListener(VisualManager* manager);

    int AddRef() override;
    int Release() override;
    void GetTypeId(std::uint8_t id[16]) override;
    void OnDeviceReset() override;
    void OnDeviceLost() override;
    // Compares type ids and releases the reference it was given.
    bool IsSameType(DeviceListener* other) override;

    // Stops forwarding; the manager calls it before it lets go of the listener.
    void Detach() { manager_ = nullptr; }

    static const std::uint8_t kTypeId[16];

private:
    ~VisualDeviceListener() override = default;

    VisualManager* manager_;
    int refCount_ = 1;
};

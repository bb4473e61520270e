/*
 * Passes the graphics device's lost and reset notices on to the visual manager for as long as it
 * has one, and counts its own references.
 */
#include "Visual/VisualDeviceListener.h"

#include "Visual/VisualManager.h"

#include <cstring>

// {B7A2465D-0C47-4D2E-9637-BD63D70153D8} in its in-memory byte order.
const std::uint8_t VisualDeviceListener::kTypeId[16] = {0x5D, 0x46, 0xA2, 0xB7, 0x47, 0x0C, 0x2E, 0x4D,
                                                        0x96, 0x37, 0xBD, 0x63, 0xD7, 0x01, 0x53, 0xD8};

VisualDeviceListener::VisualDeviceListener(VisualManager* manager) : manager_(manager) {}

int VisualDeviceListener::AddRef() {
    return ++refCount_;
}

int VisualDeviceListener::Release() {
    // The count goes into a local because the member can no longer be read once the object has
    // deleted itself.
    const int n = --refCount_;
    if (n == 0) {
        delete this;
    }
    return n;
}

void VisualDeviceListener::GetTypeId(std::uint8_t id[16]) {
    std::memcpy(id, kTypeId, sizeof kTypeId);
}

void VisualDeviceListener::OnDeviceReset() {
    if (manager_ != nullptr) {
        manager_->OnDeviceReset();
    }
}

void VisualDeviceListener::OnDeviceLost() {
    if (manager_ != nullptr) {
        manager_->OnDeviceLost();
    }
}

bool VisualDeviceListener::IsSameType(DeviceListener* other) {
    if (other == nullptr) {
        return false;
    }
    std::uint8_t id[16];
    other->GetTypeId(id);
    const bool same = std::memcmp(id, kTypeId, sizeof kTypeId) == 0;
    // Comes after the id is copied out, since this release may destroy the other listener.
    other->Release();
    return same;
}

/*
 * Stands in for the FT driver inside the process. It owns device records, each holding a serial
 * number, a description, a VirtualPedal and an unplug flag, and it maps the handles it hands out
 * to those records. Most driver calls first pass through Injected, which logs the operation name
 * and may consume a one-shot failure armed by FailNext. Calls on a handle then pass through
 * Lookup. Listing sees only attached devices. Data calls go to the device's pedal, while line
 * settings are only stored for tests to read.
 */
#include "sim/VirtualPedalDriver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using namespace ftd;

namespace sim {
namespace {
// The whole buffer is zeroed first, so a shorter text stays zero-terminated; a text of
// FT_LIST_TEXT_SIZE bytes or more is cut to fill the buffer exactly.
void CopyText(const std::string& text, char (&buffer)[FT_LIST_TEXT_SIZE]) {
    std::memset(buffer, 0, FT_LIST_TEXT_SIZE);
    std::memcpy(buffer, text.data(), std::min(text.size(), FT_LIST_TEXT_SIZE));
}
}  // namespace

VirtualPedalDriver::VirtualPedalDriver() = default;
VirtualPedalDriver::~VirtualPedalDriver() = default;

// The new device starts plugged in and takes the driver's current keepsTime_ setting. The returned
// reference stays valid as devices_ grows, because both the Device and its pedal live on the heap.
VirtualPedal& VirtualPedalDriver::AddDevice(const std::string& serialNumber,
                                            const std::string& description) {
    auto device = std::make_unique<Device>();
    device->serialNumber = serialNumber;
    device->description = description;
    device->pedal = std::make_unique<VirtualPedal>();
    device->pedal->SetKeepsTime(keepsTime_);
    devices_.push_back(std::move(device));
    return *devices_.back()->pedal;
}

void VirtualPedalDriver::SetKeepsTime(bool on) {
    keepsTime_ = on;
    for (auto& device : devices_) device->pedal->SetKeepsTime(on);
}

// The index counts every device in order of addition, unplugged ones included; at() throws
// std::out_of_range past the end.
VirtualPedal& VirtualPedalDriver::Pedal(std::size_t index) {
    return *devices_.at(index)->pedal;
}

std::size_t VirtualPedalDriver::AttachedCount() const {
    return static_cast<std::size_t>(
        std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return !Gone(*d); }));
}

// Handles opened to the device stay in open_, so later calls on them reach Lookup and get
// FT_IO_ERROR rather than FT_INVALID_HANDLE.
void VirtualPedalDriver::Unplug(std::size_t index) {
    Device& device = *devices_.at(index);
    device.unplugged = true;
    device.pedal->PullPlug();
}

// Both unplug marks are cleared. A handle still open from before works again, and while it stays
// open the device cannot be opened a second time.
void VirtualPedalDriver::PlugIn(std::size_t index) {
    Device& device = *devices_.at(index);
    device.unplugged = false;
    device.pedal->PlugIn();
}

// One armed failure is kept per name, so arming the same name twice keeps only the later status.
// "List" covers the count, serial-number and description calls alike.
void VirtualPedalDriver::FailNext(const std::string& operation, FT_STATUS status) {
    failNext_[operation] = status;
}

bool VirtualPedalDriver::IsOpen(std::size_t index) const {
    const Device* device = devices_.at(index).get();
    return std::any_of(open_.begin(), open_.end(),
                       [&](const auto& entry) { return entry.second == device; });
}

// The call is logged before the check, so failed calls also appear in Calls. A hit erases the
// entry: after FailNext("Read", s), the first Read returns s and the second runs normally.
bool VirtualPedalDriver::Injected(const std::string& operation, FT_STATUS& status) {
    calls_.push_back(operation);
    auto it = failNext_.find(operation);
    if (it == failNext_.end()) return false;
    status = it->second;
    failNext_.erase(it);
    return true;
}

std::vector<VirtualPedalDriver::Device*> VirtualPedalDriver::Attached() {
    std::vector<Device*> attached;
    for (auto& device : devices_)
        if (!Gone(*device)) attached.push_back(device.get());
    return attached;
}

// An unknown handle gives FT_INVALID_HANDLE. A known handle to a gone device gives FT_IO_ERROR,
// and device is set in that case too.
FT_STATUS VirtualPedalDriver::Lookup(FT_HANDLE handle, Device*& device) {
    auto it = open_.find(handle);
    if (it == open_.end()) return FT_INVALID_HANDLE;
    device = it->second;
    return Gone(*device) ? FT_IO_ERROR : FT_OK;
}

FT_STATUS VirtualPedalDriver::ListDeviceCount(std::uint32_t& count) {
    FT_STATUS status;
    if (Injected("List", status)) return status;
    count = static_cast<std::uint32_t>(Attached().size());
    return FT_OK;
}

// The index counts attached devices only: with three devices added and the second unplugged, index
// 1 names the third.
FT_STATUS VirtualPedalDriver::ListSerialNumber(std::uint32_t index,
                                               char (&buffer)[FT_LIST_TEXT_SIZE]) {
    FT_STATUS status;
    if (Injected("List", status)) return status;
    auto attached = Attached();
    if (index >= attached.size()) return FT_DEVICE_NOT_FOUND;
    CopyText(attached[index]->serialNumber, buffer);
    return FT_OK;
}

FT_STATUS VirtualPedalDriver::ListDescription(std::uint32_t index,
                                              char (&buffer)[FT_LIST_TEXT_SIZE]) {
    FT_STATUS status;
    if (Injected("List", status)) return status;
    auto attached = Attached();
    if (index >= attached.size()) return FT_DEVICE_NOT_FOUND;
    CopyText(attached[index]->description, buffer);
    return FT_OK;
}

FT_STATUS VirtualPedalDriver::OpenBySerialNumber(const char* serial, FT_HANDLE& handle) {
    lastOpenedSerial_ = serial;
    FT_STATUS status;
    if (Injected("Open", status)) return status;
    for (Device* device : Attached()) {
        if (device->serialNumber != serial) continue;
        for (const auto& entry : open_)
            if (entry.second == device) return FT_DEVICE_NOT_OPENED;  // in use
        handle = nextHandle_;
        // Handles start at 0x00A70000, advance by 0x100 per open and are never reused, so a handle
        // kept after Close gets FT_INVALID_HANDLE instead of reaching a later device.
        nextHandle_ += 0x100;
        open_[handle] = device;
        return FT_OK;
    }
    return FT_DEVICE_NOT_FOUND;
}

// Close skips Lookup, so a handle to an unplugged device still closes with FT_OK. The device can
// then be opened again once it is plugged back in.
FT_STATUS VirtualPedalDriver::Close(FT_HANDLE handle) {
    FT_STATUS status;
    if (Injected("Close", status)) return status;
    auto it = open_.find(handle);
    if (it == open_.end()) return FT_INVALID_HANDLE;
    open_.erase(it);
    return FT_OK;
}

FT_STATUS VirtualPedalDriver::Read(FT_HANDLE handle, void* buffer, std::uint32_t toRead,
                                   std::uint32_t& bytesRead) {
    // This is zeroed before any early return, so every failure reports nothing read.
    bytesRead = 0;
    FT_STATUS status;
    if (Injected("Read", status)) return status;
    Device* device = nullptr;
    if ((status = Lookup(handle, device)) != FT_OK) return status;
    bytesRead =
        static_cast<std::uint32_t>(device->pedal->Take(static_cast<std::uint8_t*>(buffer), toRead));
    return FT_OK;
}

FT_STATUS VirtualPedalDriver::Write(FT_HANDLE handle, const void* buffer, std::uint32_t toWrite,
                                    std::uint32_t& bytesWritten) {
    bytesWritten = 0;
    FT_STATUS status;
    if (Injected("Write", status)) return status;
    Device* device = nullptr;
    if ((status = Lookup(handle, device)) != FT_OK) return status;
    device->pedal->Receive(static_cast<const std::uint8_t*>(buffer), toWrite);
    bytesWritten = toWrite;
    return FT_OK;
}

FT_STATUS VirtualPedalDriver::Purge(FT_HANDLE handle, std::uint32_t mask) {
    FT_STATUS status;
    if (Injected("Purge", status)) return status;
    Device* device = nullptr;
    if ((status = Lookup(handle, device)) != FT_OK) return status;
    // Only the receive bit reaches the pedal; any other mask bits are accepted and do nothing.
    if (mask & FT_PURGE_RX) device->pedal->DropPending();
    return FT_OK;
}

FT_STATUS VirtualPedalDriver::GetQueueStatus(FT_HANDLE handle, std::uint32_t& rxBytes) {
    rxBytes = 0;
    FT_STATUS status;
    if (Injected("GetQueueStatus", status)) return status;
    Device* device = nullptr;
    if ((status = Lookup(handle, device)) != FT_OK) return status;
    rxBytes = static_cast<std::uint32_t>(device->pedal->Pending());
    return FT_OK;
}

FT_STATUS VirtualPedalDriver::SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate) {
    FT_STATUS status;
    if (Injected("SetBaudRate", status)) return status;
    Device* device = nullptr;
    if ((status = Lookup(handle, device)) != FT_OK) return status;
    // The setting is kept once for the whole driver rather than per device, so the last successful
    // call on any handle wins.
    baudRate_ = baudRate;
    return FT_OK;
}

FT_STATUS VirtualPedalDriver::SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength,
                                                     std::uint8_t stopBits, std::uint8_t parity) {
    FT_STATUS status;
    if (Injected("SetDataCharacteristics", status)) return status;
    Device* device = nullptr;
    if ((status = Lookup(handle, device)) != FT_OK) return status;
    wordLength_ = wordLength;
    stopBits_ = stopBits;
    parity_ = parity;
    return FT_OK;
}

// This call is neither logged nor injectable. It returns at once when bytes are waiting and
// otherwise sleeps min(timeoutMs, 1) ms, never longer than a millisecond; a bad handle also
// sleeps.
void VirtualPedalDriver::WaitForData(FT_HANDLE handle, int timeoutMs) {
    Device* device = nullptr;
    if (Lookup(handle, device) == FT_OK && device->pedal->Pending() > 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 1)));
}

int VirtualPedalDriver::WatchForData(FT_HANDLE handle, std::function<void()> wake) {
    (void)wake;
    // Bytes become readable by the clock, so the wait sleeps until the next
    // ones are due; with nothing on its way it looks again now and then for
    // an unplug or bytes a test queued by hand.
    constexpr int kIdleLookMs = 100;
    Device* device = nullptr;
    // A bad or gone handle returns 0, so the caller looks again at once and meets the error on its
    // next call. For example, bytes due in 250 ms give 100, and bytes due in 3 ms give 3.
    if (Lookup(handle, device) != FT_OK) return 0;
    const std::int64_t due = device->pedal->MsUntilNextByte();
    if (due < 0) return kIdleLookMs;
    return static_cast<int>(std::min<std::int64_t>(due, kIdleLookMs));
}

}  // namespace sim

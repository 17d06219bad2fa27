/*
 * Wraps single driver calls that count, list, open, close and configure the USB device, and keeps
 * the program-wide results they produce. Each wrapper makes one call through Driver() and updates
 * its shared variable only when the status is FT_OK. It then passes every status to ReportFTError,
 * which shows a message for anything else, and returns that status. SetFTBaudRate and
 * SetFTDataCharacteristics send the values SetLinkSettings stores, so before SetLinkSettings runs
 * they send zeros.
 */
#include "device/DriverCalls.h"

#include <algorithm>
#include <cstring>

#include "platform/Dialogs.h"

using namespace ftd;

std::uint32_t DeviceCount = 0;
// Text from the last successful serial-number or description listing; each of those wrappers
// overwrites what the other left.
QByteArray DeviceListText;
std::array<std::uint8_t, kBufferSize> InBuffer{};
std::array<std::uint8_t, kBufferSize> OutBuffer{};
std::uint32_t BaudRate = 0;
std::uint8_t WordLength = 0;
std::uint8_t StopBits = 0;
std::uint8_t Parity = 0;
QString DeviceSerialNumber;
QString DeviceDescription;

namespace {

// A listing buffer up to its first zero byte, at most FT_LIST_TEXT_SIZE characters.
QByteArray ListText(const char (&buffer)[FT_LIST_TEXT_SIZE]) {
    // Stops at the first zero byte or at the buffer's end, so a listing that fills the buffer with
    // no terminator still yields at most FT_LIST_TEXT_SIZE characters.
    const auto* end = std::find(buffer, buffer + FT_LIST_TEXT_SIZE, '\0');
    return QByteArray(buffer, static_cast<int>(end - buffer));
}

}  // namespace

FT_STATUS GetFTDeviceCount() {
    std::uint32_t count = 0;
    FT_STATUS status = Driver().ListDeviceCount(count);
    // On failure DeviceCount keeps its earlier value instead of dropping to zero.
    if (status == FT_OK) DeviceCount = count;
    ReportFTError(QStringLiteral("GetFTDeviceCount"), status);
    return status;
}

FT_STATUS GetFTDeviceSerialNo(std::uint32_t index) {
    char buffer[FT_LIST_TEXT_SIZE] = {};
    FT_STATUS status = Driver().ListSerialNumber(index, buffer);
    if (status == FT_OK) DeviceListText = ListText(buffer);
    ReportFTError(QStringLiteral("GetFTDeviceSerialNo"), status);
    return status;
}

FT_STATUS GetFTDeviceDescription(std::uint32_t index) {
    char buffer[FT_LIST_TEXT_SIZE] = {};
    FT_STATUS status = Driver().ListDescription(index, buffer);
    if (status == FT_OK) DeviceListText = ListText(buffer);
    ReportFTError(QStringLiteral("GetFTDeviceDescription"), status);
    return status;
}

FT_STATUS Open_USB_Device_By_Serial_Number(const QString& serial, FT_HANDLE& handle) {
    // The whole text: what the listing gave is matched whole, and a device
    // path given with --port may be of any length.
    const QByteArray local = serial.toLocal8Bit();
    // Starts from the caller's handle, so a failed open leaves handle exactly as it was.
    FT_HANDLE opened = handle;
    FT_STATUS status = Driver().OpenBySerialNumber(local.constData(), opened);
    if (status == FT_OK) handle = opened;
    ReportFTError(QStringLiteral("Open_USB_Device_By_Serial_Number"), status);
    return status;
}

FT_STATUS CloseFTDevice(FT_HANDLE handle) {
    FT_STATUS status = Driver().Close(handle);
    ReportFTError(QStringLiteral("FT_Close"), status);
    return status;
}

FT_STATUS SetFTBaudRate(FT_HANDLE handle) {
    FT_STATUS status = Driver().SetBaudRate(handle, BaudRate);
    ReportFTError(QStringLiteral("FT_SetBaudRate"), status);
    return status;
}

FT_STATUS SetFTDataCharacteristics(FT_HANDLE handle) {
    FT_STATUS status = Driver().SetDataCharacteristics(handle, WordLength, StopBits, Parity);
    ReportFTError(QStringLiteral("FT_SetDataCharacteristics"), status);
    return status;
}

QString FTErrorText(const QString& label, FT_STATUS status) {
    static const char* const kTexts[] = {
        "",
        " - Invalid handle...",
        " - Device not found...",
        " - Device not opened...",
        " - General IO error...",
        " - Insufficient resources...",
        " - Invalid parameter...",
        " - Invalid baud rate...",
        " Device not opened for erase...",
        " Device not opened for write...",
        " - Failed to write...",
        " - EEPROM read failed...",
        " - EEPROM write failed...",
        " - EEPROM erase failed...",
        " - EEPROM not present...",
        " - EEPROM not programmed...",
        " - Invalid arguments...",
        " - Other error ...",
    };
    // Eighteen entries, covering statuses 0 through 17.
    constexpr FT_STATUS kKnown = sizeof(kTexts) / sizeof(kTexts[0]);
    // Statuses below eighteen index the table directly: label "FT_Close" with status 3 gives
    // "FT_Close - Device not opened...", and status 0 adds nothing. Status 20 falls through and
    // gives "FT_Close - Unknown error (status 20)...".
    if (status < kKnown) return label + QLatin1String(kTexts[status]);
    // The driver's table ends at 17; anything newer still tells the user which
    // call failed and with what.
    return label + QStringLiteral(" - Unknown error (status %1)...").arg(status);
}

void ReportFTError(const QString& label, FT_STATUS status) {
    // A successful call shows nothing, which lets every wrapper report its status without checking
    // it first.
    if (status == FT_OK) return;
    platform::ShowMessage(FTErrorText(label, status));
}

// Stored rather than sent; SetFTBaudRate and SetFTDataCharacteristics send these four values on
// their next call.
void SetLinkSettings() {
    BaudRate = 115200;
    WordLength = 8;
    StopBits = 0;
    Parity = 0;
}

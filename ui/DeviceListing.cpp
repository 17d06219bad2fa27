/*
 * Lists the attached bridges at start-up. GetFTDeviceCount sets DeviceCount. For each index, the
 * serial and description calls fill DeviceListText, which is read into the main window and the
 * globals.
 */
#include "ui/DeviceListing.h"

#include <QAction>
#include <QLabel>

#include "device/DriverCalls.h"
#include "ui/MainWindow.h"

void ListDevicesAtStart() {
    GetFTDeviceCount();
    for (std::uint32_t i = 0; i < DeviceCount; ++i) {
        GetFTDeviceSerialNo(i);
        const QString serial = QString::fromLocal8Bit(DeviceListText);
        // Several bridges: their serial numbers run together, as the pedal's
        // own tools always showed them.
        mainWindow->serialNumberAction->setText(mainWindow->serialNumberAction->text() + serial);
        // With several bridges, the globals keep the last one's serial and description.
        DeviceSerialNumber = serial;

        GetFTDeviceDescription(i);
        const QString description = QString::fromLocal8Bit(DeviceListText);
        mainWindow->deviceLabel->setText(description == QLatin1String("FT230X Basic UART")
                                             ? QStringLiteral("Quendle MK3")
                                             : description);
        DeviceDescription = description;
    }
}

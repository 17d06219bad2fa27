/*
 * Tests the wrappers around the ftd driver calls: how a failing status becomes a message, that
 * serial numbers and listing texts pass through at full length, that a failed listing leaves the
 * previous result, and when an image recognised by IsStandInImage may be sent. The TEST_F cases
 * use the EditorFixture's fake driver (AddPedal, FailNext, LastOpenedSerial) and its dialogs
 * recorder, which collects reported messages and hands out queued answers. The listing wrappers
 * return a status and write their result into the shared DeviceCount and DeviceListText, so each
 * test calls the wrapper before reading those values.
 */
#include "device/DriverCalls.h"
#include "tests/support/EditorFixture.h"

namespace {

using Wrapper = EditorFixture;

// FTErrorText needs no fixture. The texts are compared exactly, including codes 8 and 9, whose
// text has no dash after the call name. Any code past 17 still gets a text that names the number.
TEST(FTErrorText, EveryStatusHasItsText) {
    const std::pair<ftd::FT_STATUS, const char*> cases[] = {
        {1, "FT_Write - Invalid handle..."},
        {2, "FT_Write - Device not found..."},
        {3, "FT_Write - Device not opened..."},
        {4, "FT_Write - General IO error..."},
        {5, "FT_Write - Insufficient resources..."},
        {6, "FT_Write - Invalid parameter..."},
        {7, "FT_Write - Invalid baud rate..."},
        {8, "FT_Write Device not opened for erase..."},
        {9, "FT_Write Device not opened for write..."},
        {10, "FT_Write - Failed to write..."},
        {11, "FT_Write - EEPROM read failed..."},
        {12, "FT_Write - EEPROM write failed..."},
        {13, "FT_Write - EEPROM erase failed..."},
        {14, "FT_Write - EEPROM not present..."},
        {15, "FT_Write - EEPROM not programmed..."},
        {16, "FT_Write - Invalid arguments..."},
        {17, "FT_Write - Other error ..."},
        // Newer drivers have more codes; the user still learns what failed.
        {18, "FT_Write - Unknown error (status 18)..."},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(FTErrorText("FT_Write", status), QString::fromLatin1(text)) << status;
}

// No pedal is added, so the open fails. LastOpenedSerial still shows that all 300 characters
// reached the driver, and the failure is reported once, with the wrapper's own name in front of
// the status text.
TEST_F(Wrapper, LongSerialNumbersReachTheDriverWhole) {
    const QString serial(300, QLatin1Char('S'));
    ftd::FT_HANDLE handle = 0;
    EXPECT_NE(Open_USB_Device_By_Serial_Number(serial, handle), ftd::FT_OK);
    EXPECT_EQ(driver->LastOpenedSerial(), std::string(300, 'S'));
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_EQ(dialogs->messages[0], "Open_USB_Device_By_Serial_Number - Device not found...");
}

// A --port path is listed as its serial number; one longer than the vendor
// driver's 64 bytes comes back whole and opens.
TEST_F(Wrapper, LongListedSerialNumbersComeBackWholeAndOpen) {
    // The prefix plus 150 characters makes 168 bytes, well past the 64-byte field named above; the
    // listed text is then fed straight back to the open call.
    const std::string path = "/dev/serial/by-id/" + std::string(150, 'p');
    AddPedal(path);
    ASSERT_EQ(GetFTDeviceCount(), ftd::FT_OK);
    ASSERT_EQ(GetFTDeviceSerialNo(0), ftd::FT_OK);
    EXPECT_EQ(DeviceListText, QByteArray::fromStdString(path));
    ftd::FT_HANDLE handle = 0;
    EXPECT_EQ(Open_USB_Device_By_Serial_Number(QString::fromLocal8Bit(DeviceListText), handle),
              ftd::FT_OK);
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

// Exactly 64 characters is the boundary case: the whole description must come back without losing
// its last byte. GetFTDeviceCount has to run first, since it sets DeviceCount.
TEST_F(Wrapper, ListingTextsOf64CharactersComeBackWhole) {
    const std::string description(64, 'D');
    AddPedal("QM1", description);
    ASSERT_EQ(GetFTDeviceCount(), ftd::FT_OK);
    EXPECT_EQ(DeviceCount, 1u);
    ASSERT_EQ(GetFTDeviceDescription(0), ftd::FT_OK);
    EXPECT_EQ(DeviceListText, QByteArray(64, 'D'));
}

// The first listing succeeds and sets DeviceListText to "QM1". FailNext makes only the next "List"
// call return FT_IO_ERROR; that call leaves the text alone and reports status 4's text under the
// wrapper's name.
TEST_F(Wrapper, FailedListingKeepsThePreviousTextAndIsReported) {
    AddPedal("QM1");
    ASSERT_EQ(GetFTDeviceSerialNo(0), ftd::FT_OK);
    driver->FailNext("List", ftd::FT_IO_ERROR);
    EXPECT_EQ(GetFTDeviceSerialNo(0), ftd::FT_IO_ERROR);
    EXPECT_EQ(DeviceListText, QByteArray("QM1"));
    EXPECT_EQ(dialogs->messages, QStringList{"GetFTDeviceSerialNo - General IO error..."});
}

}  // namespace

#include "device/SerialPortDriver.h"
#include "device/StandIn.h"
#include "platform/Resources.h"

namespace {

using StandIn = EditorFixture;

// Both named resources are recognised whether stored as binary or as hex text. A 4640-byte run of
// one value and a short digit string are not.
TEST_F(StandIn, GeneratedImagesAreRecognisedAndRealOnesAreNot) {
    EXPECT_TRUE(IsStandInImage(platform::ReadResource("FIRMWARE_4")));
    EXPECT_TRUE(IsStandInImage(platform::ReadResource("QUENDLE_MK3_0008")));  // hex text
    EXPECT_FALSE(IsStandInImage(QByteArray(4640, '\x5A')));
    EXPECT_FALSE(IsStandInImage("0012200000"));
}

// With the fixture's default driver, a recognised image goes out and no question is asked. After
// SerialPortDriver is installed, each call takes the next queued answer in order, and only Yes
// lets the image through.
TEST_F(StandIn, GoesToTheVirtualPedalWithoutAskingAndToARealLinkOnlyOnYes) {
    const QByteArray standIn = platform::ReadResource("FIRMWARE_4");
    EXPECT_TRUE(StandInMayBeSent(standIn, "Write it anyway?"));
    EXPECT_TRUE(dialogs->questions.isEmpty());

    ftd::InstallDriver(std::make_unique<SerialPortDriver>());
    dialogs->answers = {platform::Answer::No, platform::Answer::Cancel, platform::Answer::Closed,
                        platform::Answer::Yes};
    EXPECT_FALSE(StandInMayBeSent(standIn, "Write it anyway?"));
    EXPECT_FALSE(StandInMayBeSent(standIn, "Write it anyway?"));
    EXPECT_FALSE(StandInMayBeSent(standIn, "Write it anyway?"));
    EXPECT_TRUE(StandInMayBeSent(standIn, "Write it anyway?"));
    EXPECT_EQ(dialogs->questions.size(), 4);
    // The maker's images go out without a question.
    EXPECT_TRUE(StandInMayBeSent(QByteArray(64, '\x01'), "Write it anyway?"));
    EXPECT_EQ(dialogs->questions.size(), 4);
}

}  // namespace

/*
 * Drives the console window's EEPROM, raw send and note tools against a virtual pedal that has
 * been opened directly through the link, with no menu Connect. Erase and read take a decimal start
 * and end address, are checked for range, and log the message size before the message itself. A
 * read fills the global ReplyValues and lists each byte under its address, and an answer that
 * cannot be decoded leaves that data as it was. The tests also check that the EepromReadActive
 * flag is always cleared once an operation ends, including after a failure, an unplug or a
 * refusal, and that the start and end address globals change only when a range is accepted.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "device/Communication.h"
#include "device/DriverCalls.h"
#include "device/PedalLink.h"
#include "tests/support/EditorFixture.h"
#include "ui/ConsoleTools.h"
#include "ui/ConsoleWindow.h"

namespace {

class ConsoleTools : public EditorFixture {
protected:
    // The link is opened by device name, and the console lines from start-up are dropped so that
    // each test sees only its own output.
    void SetUp() override {
        EditorFixture::SetUp();
        pedal = &AddPedal();
        StartEditor();
        ASSERT_EQ(Session().link().Open(QStringLiteral("QMK3TEST")), ftd::FT_OK);
        NewConsoleLines();
    }
    // Writes both address boxes as the user would type them; nothing is checked until a button is
    // clicked.
    void SetRange(const QString& start, const QString& end) {
        consoleWindow->startAddressEdit->setText(start);
        consoleWindow->endAddressEdit->setText(end);
    }
    sim::VirtualPedal* pedal = nullptr;
};

struct EepromCase {
    const char* name;
    const char* start;
    const char* end;
    const char* erase;  // the erase message; the read differs in its code
};

class EepromRequest : public ConsoleTools, public ::testing::WithParamInterface<EepromCase> {};

// Both buttons are clicked in turn, erase first, so the sent messages, log lines and sleeps come
// in that order.
TEST_P(EepromRequest, EraseAndReadSendTheRangeAndLogItsSizeFirst) {
    const EepromCase& c = GetParam();
    SetRange(c.start, c.end);
    consoleWindow->eraseEepromButton->click();
    consoleWindow->readEepromButton->click();

    const QString erase = QString::fromLatin1(c.erase).remove(' ');
    // The read message is the erase message with its first byte swapped for 0C, so "0B00FF00FF"
    // becomes "0C00FF00FF".
    const QString read = QStringLiteral("0C") + erase.mid(2);
    EXPECT_EQ(Sent(), (std::vector<sim::Bytes>{HexBytes(c.erase), HexBytes(read.toLatin1())}));
    const QStringList lines = NewConsoleLines();
    ASSERT_GE(lines.size(), 4);
    // Each message is preceded by its length in bytes: five, a one-byte code followed by two
    // 16-bit addresses.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"5", erase, "5", read}));
    // The erase pauses for 100 ms and the read for 200 ms.
    ASSERT_GE(clock->sleepLog.size(), 2u);
    EXPECT_EQ(clock->sleepLog[0], 100);
    EXPECT_EQ(clock->sleepLog[1], 200);
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, EepromRequest,
    ::testing::Values(EepromCase{"InitialTexts", "0", "16383", "0B 00 00 3F FF"},
                      // Only the low 16 bits count: 70000 is 4464.
                      EepromCase{"StartAbove16Bits", "70000", "16383", "0B 11 70 3F FF"},
                      EepromCase{"SingleByte", "255", "255", "0B 00 FF 00 FF"}),
    [](const auto& info) { return std::string(info.param.name); });

// The range includes both of its ends: erasing 102 to 103 sets exactly those two bytes to FF and
// leaves 101 and 104 unchanged.
TEST_F(ConsoleTools, EraseClearsTheRangeAndReadListsItNumberedFromTheStartAddress) {
    std::fill(pedal->Eeprom().begin(), pedal->Eeprom().end(), 0x00);
    pedal->Eeprom()[100] = 7;
    pedal->Eeprom()[101] = 255;
    SetRange("102", "103");
    consoleWindow->eraseEepromButton->click();
    EXPECT_EQ(pedal->Eeprom()[101], 255);
    EXPECT_EQ(pedal->Eeprom()[102], 0xFF);
    EXPECT_EQ(pedal->Eeprom()[103], 0xFF);
    EXPECT_EQ(pedal->Eeprom()[104], 0x00);
    NewConsoleLines();

    SetRange("100", "102");
    consoleWindow->readEepromButton->click();
    // Each listed line is the decimal address followed by the byte in two upper-case hex digits,
    // so byte 7 at address 100 is "100:    07".
    EXPECT_EQ(NewConsoleLines(), (QStringList{"5", "0C00640066", "num of bytes received: 3",
                                              "100:    07", "101:    FF", "102:    FF"}));
    EXPECT_FALSE(EepromReadActive);
    EXPECT_EQ(EepromStartAddress, 100);
    EXPECT_EQ(EepromEndAddress, 102);
}

TEST_F(ConsoleTools, WholeEepromIsReadAndListedWithItsAddresses) {
    // The pattern makes each byte depend on its address, so a wrong offset in the listing would
    // show.
    for (std::size_t i = 0; i < pedal->Eeprom().size(); ++i)
        pedal->Eeprom()[i] = static_cast<std::uint8_t>((i * 7) % 256);
    // The answer (about 70 KB) comes in many reads.
    pedal->SetMaxReadSize(4096);
    consoleWindow->readEepromButton->click();

    ASSERT_EQ(ReplyValues.size(), 16384u);
    const QStringList lines = NewConsoleLines();
    // There are two lines for the message size and the message, one for the received count, and
    // then one for each of the 16384 addresses.
    ASSERT_EQ(lines.size(), 2 + 1 + 16384);
    EXPECT_EQ(lines[2], "num of bytes received: 16384");
    for (int address : {0, 1, 9999, 16383}) {
        // For example, address 9999 holds 69993 mod 256, which is 105, and is listed as "9999:
        // 69".
        const int value = (address * 7) % 256;
        EXPECT_EQ(lines[3 + address],
                  QStringLiteral("%1:    %2")
                      .arg(address)
                      .arg(QString::number(value, 16).toUpper().rightJustified(2, '0')));
    }
    EXPECT_FALSE(EepromReadActive);
}

TEST_F(ConsoleTools, ReadThatFailsStillEndsTheAddressNumbering) {
    // A byte that is no decimal digit before the line end fails the decode.
    SetRange("0", "1");
    // A read of addresses 0 to 1 expects two value lines, and the second line here is not a
    // number.
    pedal->ReplaceNextReply(sim::Bytes{'1', '\r', '\n', ';', '\r', '\n'});
    consoleWindow->readEepromButton->click();
    EXPECT_EQ(dialogs->messages, QStringList{"'B' is not a valid integer value"});
    EXPECT_FALSE(EepromReadActive);

    // And with the pedal gone, the wait ends with the driver's error.
    driver->Unplug();
    // A read after the unplug still clears the active flag and adds at least one more message box
    // to the one above.
    consoleWindow->readEepromButton->click();
    EXPECT_GE(dialogs->messages.size(), 2);
    EXPECT_FALSE(EepromReadActive);
}

// An answer whose lines are not all values lists nothing: the decoder would
// make a value of each line ("ERR" gives 0A), as a Request refuses to take.
struct NotValues {
    const char* name;
    const char* end;
    const char* answer;
    const char* message;
};

class EepromAnswerNotValues : public ConsoleTools,
                              public ::testing::WithParamInterface<NotValues> {};

TEST_P(EepromAnswerNotValues, IsReportedAndListsNothing) {
    const NotValues& c = GetParam();
    const QByteArray answer(c.answer);
    // ReplyValues is given known contents beforehand so the test can show that a rejected answer
    // does not overwrite them.
    ReplyValues = {1, 2, 3};
    SetRange("0", c.end);
    pedal->ReplaceNextReply(sim::Bytes(answer.begin(), answer.end()));
    consoleWindow->readEepromButton->click();

    EXPECT_EQ(dialogs->messages, QStringList{c.message});
    const QStringList lines = NewConsoleLines();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // The raw answer is logged as hex and cut to its first 64 bytes, with "..." added only when it
    // was longer. The ten ERR lines are 50 bytes, so no "..." is added.
    EXPECT_EQ(lines[2], QStringLiteral("received (not used): ") + BytesToHex(answer.left(64)) +
                            (answer.size() > 64 ? QStringLiteral("...") : QString()));
    EXPECT_EQ(ReplyValues, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(EepromReadActive);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EepromAnswerNotValues,
    ::testing::Values(
        NotValues{"TenErrorLines", "9",
                  "ERR\r\nERR\r\nERR\r\nERR\r\nERR\r\nERR\r\nERR\r\nERR\r\nERR\r\nERR\r\n",
                  "The pedal's answer was not understood: line 1 is not a value of one to three "
                  "digits."},
        NotValues{"FourDigitsInTheMiddle", "2", "7\r\n1234\r\n9\r\n",
                  "The pedal's answer was not understood: line 2 is not a value of one to three "
                  "digits."},
        NotValues{"EmptyLine", "1", "5\r\n\r\n",
                  "The pedal's answer was not understood: line 2 is not a value of one to three "
                  "digits."}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected log holds one message, the refusal line for the second click, and then the single
// byte 42 listed as 2A.
TEST_F(ConsoleTools, SecondReadWhileOneIsRunningIsRefused) {
    pedal->Eeprom()[5] = 42;
    SetRange("5", "5");
    // The answer is late, so the second click lands while the first waits.
    pedal->DelayNextReply(50);
    // With a delay of 0 the click runs from the event loop, which the first read keeps turning
    // while it waits for its delayed answer.
    QTimer::singleShot(0, consoleWindow, [] { consoleWindow->readEepromButton->click(); });
    consoleWindow->readEepromButton->click();
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(NewConsoleLines(),
              (QStringList{"5", "0C00050005",
                           "EEPROM read not started: the EEPROM read is waiting for the pedal",
                           "num of bytes received: 1", "5:    2A"}));
}

struct RefusedRange {
    const char* name;
    const char* start;
    const char* end;
    const char* message;  // the start of it
};

class EepromRangeRefused : public ConsoleTools,
                           public ::testing::WithParamInterface<RefusedRange> {};

// Both buttons are checked against the same range, and each must show its own single refusal.
TEST_P(EepromRangeRefused, NothingIsSentAndTheAddressesStay) {
    const RefusedRange& c = GetParam();
    // The globals are preset so the test can show that a refused range leaves them untouched.
    EepromStartAddress = 11;
    EepromEndAddress = 22;
    SetRange(c.start, c.end);
    for (QPushButton* button :
         {consoleWindow->eraseEepromButton, consoleWindow->readEepromButton}) {
        dialogs->messages.clear();
        button->click();
        ASSERT_EQ(dialogs->messages.size(), 1) << button->objectName().toStdString();
        EXPECT_TRUE(dialogs->messages[0].startsWith(c.message))
            << dialogs->messages[0].toStdString();
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(NewConsoleLines().isEmpty());
    EXPECT_EQ(EepromStartAddress, 11);
    EXPECT_EQ(EepromEndAddress, 22);
    EXPECT_FALSE(EepromReadActive);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EepromRangeRefused,
    ::testing::Values(RefusedRange{"StartNotDecimal", "3FFF", "16383",
                                   "'3FFF' is not a valid integer value"},
                      RefusedRange{"EndEmpty", "0", "", "'' is not a valid integer value"},
                      RefusedRange{"EndBeyond32Bits", "0", "99999999999",
                                   "'99999999999' is not a valid integer value"},
                      RefusedRange{"StartAboveEnd", "200", "100",
                                   "The start address (200) is above the end address (100)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A raw send: the address text, the data text, and the exact bytes expected on the wire.
struct SendCase {
    const char* name;
    const char* address;
    const char* data;
    const char* bytes;  // nullptr: refused
};

class RawSend : public ConsoleTools, public ::testing::WithParamInterface<SendCase> {};

// The message sent is 01, then the two address bytes, then the four data bytes. Hex letters of
// either case are accepted, but any wrong length, a space or a non-hex character refuses the send.
TEST_P(RawSend, SendsExactlyFourAndEightHexDigitsAndRefusesTheRest) {
    const SendCase& c = GetParam();
    consoleWindow->addressEdit->setText(c.address);
    consoleWindow->dataEdit->setText(c.data);
    consoleWindow->sendButton->click();
    if (c.bytes) {
        const sim::Bytes bytes = HexBytes(c.bytes);
        EXPECT_EQ(Sent(), std::vector<sim::Bytes>{bytes});
        // The console echoes the digits as they were typed, so the lower-case case logs
        // "0100abffffff80".
        EXPECT_EQ(NewConsoleLines(), QStringList{QStringLiteral("01") + c.address + c.data});
        // The virtual pedal's parameter at the sent address then holds the data value, which shows
        // the bytes are read in big-endian order.
        EXPECT_EQ(pedal->ParameterAt(static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2])),
                  QString::fromLatin1(c.data).toUInt(nullptr, 16));
        EXPECT_TRUE(dialogs->messages.isEmpty());
    } else {
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(NewConsoleLines().isEmpty());
        ASSERT_EQ(dialogs->messages.size(), 1);
        EXPECT_TRUE(dialogs->messages[0].startsWith("Send needs 4 hexadecimal digits"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, RawSend,
    ::testing::Values(SendCase{"Written", "0010", "0000007F", "01 00 10 00 00 00 7F"},
                      SendCase{"LowerCase", "00ab", "ffffff80", "01 00 AB FF FF FF 80"},
                      SendCase{"InitialTexts", "addr", "data", nullptr},
                      SendCase{"ShortAddress", "010", "0000007F", nullptr},
                      SendCase{"LongAddress", "00100", "0000007F", nullptr},
                      SendCase{"ShortData", "0010", "0000007", nullptr},
                      SendCase{"NotHex", "0010", "0000007G", nullptr},
                      SendCase{"Space", "0010", " 000007F", nullptr},
                      SendCase{"Empty", "", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The offset counts semitones, and the listed frequencies fit 110 × 2^(offset/12): A1 at -12 gives
// 55.00, and G#5 at 35 gives 830.61.
TEST_F(ConsoleTools, NoteFrequenciesOfThePicker) {
    // The C locale is made the default so that the expected texts use a dot as the decimal
    // separator.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(NoteSemitoneOffset, -12);  // "A1" is selected from the start
    const std::pair<const char*, const char*> notes[] = {
        {"A1", "55.00"}, {"E2", "82.41"}, {"A2", "110.00"}, {"A3", "220.00"}, {"G#5", "830.61"}};
    for (const auto& [note, frequency] : notes) {
        consoleWindow->notePicker->setCurrentIndex(consoleWindow->notePicker->findText(note));
        consoleWindow->noteFrequencyButton->click();
        EXPECT_EQ(NewConsoleLines(), QStringList{QStringLiteral("Note frequency: ") + frequency})
            << note;
    }
    EXPECT_EQ(consoleWindow->notePicker->count(), 48);
    // The offset stays at the last note clicked, G#5.
    EXPECT_EQ(NoteSemitoneOffset, 35);
}

// Frequencies are given two decimals with the locale's separator and no thousands grouping, so
// 1760 stays "1760,00" in German.
TEST(FrequencyFormat, UsesTheLocalesSeparatorAndNoGrouping) {
    EXPECT_EQ(FormatFrequency(82.4068, QLocale(QLocale::German)), "82,41");
    EXPECT_EQ(FormatFrequency(830.6094, QLocale(QLocale::French)), "830,61");
    EXPECT_EQ(FormatFrequency(1760.0, QLocale(QLocale::English)), "1760.00");
    EXPECT_EQ(FormatFrequency(1760.0, QLocale(QLocale::German)), "1760,00");
}

}  // namespace

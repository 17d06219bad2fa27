// The bootloader exchange piece by piece: the block split, the frames and
// their checksums, the pacing of every byte, and how answers are judged.

#include "device/Communication.h"
#include "device/DriverCalls.h"
#include "firmware/Bootloader.h"
#include "platform/Resources.h"
#include "tests/firmware/FirmwareFixture.h"

namespace {

using Step = ScriptedBootloaderDriver::Step;
using Protocol = FirmwareFixture;

// Sets the globals SplitFirmwareImage reads: the byte count and the image as uppercase hex text.
void LoadImage(const QByteArray& image) {
    FirmwareSize = static_cast<std::int32_t>(image.size());
    FirmwareHexText = QString::fromLatin1(image.toHex().toUpper());
}

// Uppercase hex, the same form the split stores for each block.
QString HexOf(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// One image size and the console lines expected when it is split.
struct SplitCase {
    const char* name;
    int size;
    // The log, with "<i>" standing for block i's hex text.
    QStringList log;
};
// Gives gtest a readable label for the case instead of a byte dump.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class Split : public Protocol, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Split, CutsTheImageIntoBlocksAndLogsEachOne) {
    const SplitCase& c = GetParam();
    const QByteArray image = TestImage(c.size);
    LoadImage(image);
    CaptureConsole();
    SplitFirmwareImage();

    QStringList expected;
    for (QString line : c.log) {
        // Only placeholders <0> to <2> are expanded, enough for the cases below, which have at
        // most two blocks.
        for (int i = 0; i < 3; ++i)
            line.replace(QStringLiteral("<%1>").arg(i), HexOf(image.mid(256 * i, 256)));
        expected << line;
    }
    EXPECT_EQ(captured, expected);
    // Rounds up: 300 bytes give (300 + 255) / 256 = 2 blocks.
    const int blocks = (c.size + 255) / 256;
    ASSERT_EQ(FirmwareBlockCount, blocks);
    // For 300 bytes the last block holds 44 bytes; for a multiple of 256 this is 0 even though the
    // last block is full.
    EXPECT_EQ(LastBlockBytes, c.size % 256);
    for (int i = 0; i < blocks; ++i) {
        const QByteArray part = image.mid(256 * i, 256);
        EXPECT_EQ(FirmwareBlockTexts[static_cast<std::size_t>(i)], HexOf(part)) << i;
        // The binary copy of each block must match the image bytes exactly, as well as its hex
        // text.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(FirmwareBlockData[i].data()),
                             static_cast<qsizetype>(part.size())),
                  part)
            << i;
    }
}

// The "num of chunks" line counts only full blocks, so 200 bytes report 0 chunks yet produce one
// block. The last-chunk line is repeated when there is a partial block.
INSTANTIATE_TEST_SUITE_P(
    Images, Split,
    ::testing::Values(
        // Whole blocks only: the last-chunk line comes once, among the first two.
        SplitCase{"TwoFullBlocks",
                  512,
                  {"P num of chunks: 2", "P num of bytes last chunk: 0",
                   "A chunk from string 0: ", "A <0>", "P chunk 0 size: 256", "A ", "A ",
                   "A chunk from string 1: ", "A <1>", "P chunk 1 size: 256", "A ", "A "}},
        // Shorter than a block: no full block, one block of 200 bytes.
        SplitCase{"OnePartialBlock",
                  200,
                  {"P num of chunks: 0", "P num of bytes last chunk: 200",
                   "P num of bytes last chunk: 200", "A chunk from string 0: ", "A <0>",
                   "P chunk 0 size: 200", "A ", "A "}},
        SplitCase{"FullAndPartial",
                  300,
                  {"P num of chunks: 1", "P num of bytes last chunk: 44", "A chunk from string 0: ",
                   "A <0>", "P chunk 0 size: 256", "A ", "A ", "P num of bytes last chunk: 44",
                   "A chunk from string 1: ", "A <1>", "P chunk 1 size: 44", "A ", "A "}},
        SplitCase{"Empty", 0, {"P num of chunks: 0", "P num of bytes last chunk: 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// 53704 = 209 × 256 + 200, so there are 209 full blocks plus one of 200 bytes.
TEST_F(Protocol, TheShippedImageMakes210BlocksEndingWith200Bytes) {
    const QByteArray image = platform::ReadResource("FIRMWARE_4");
    ASSERT_EQ(image.size(), 53704);
    LoadImage(image);
    CaptureConsole();
    SplitFirmwareImage();
    EXPECT_EQ(captured.mid(0, 2),
              (QStringList{"P num of chunks: 209", "P num of bytes last chunk: 200"}));
    EXPECT_EQ(FirmwareBlockCount, 210);
    EXPECT_EQ(LastBlockBytes, 200);
    // A full block is 256 bytes, which is 512 hex characters.
    EXPECT_EQ(FirmwareBlockTexts[208].size(), 512);
    EXPECT_EQ(FirmwareBlockTexts[209], HexOf(image.right(200)));
    EXPECT_TRUE(captured.contains("P chunk 209 size: 200"));
}

// The first split leaves 2 blocks with 44 bytes in the last. The 131073-byte image must throw
// before either value is overwritten.
TEST_F(Protocol, OversizedImageIsRefusedBeforeTheTablesChange) {
    LoadImage(TestImage(300));
    SplitFirmwareImage();
    LoadImage(TestImage(131073));
    EXPECT_THROW(SplitFirmwareImage(), FirmwareImageRejected);
    EXPECT_EQ(FirmwareBlockCount, 2);
    EXPECT_EQ(LastBlockBytes, 44);
}

// 130048 is 0x1FC00, so from 0x08000000 the largest accepted image ends just below 0x0801FC00,
// where the version record is written. An empty image is also refused.
TEST_F(Protocol, ImagesWorthWritingEndBelowTheVersionRecord) {
    const std::pair<int, bool> cases[] = {{0, false},     {1, true},       {53704, true},
                                          {130048, true}, {130049, false}, {131073, false}};
    for (const auto& [size, accepted] : cases) {
        FirmwareSize = size;
        if (accepted)
            EXPECT_NO_THROW(CheckFirmwareImage()) << size;
        else
            EXPECT_THROW(CheckFirmwareImage(), FirmwareImageRejected) << size;
    }
}

// A write address, its expected five-byte frame and its checksum byte in hex.
struct FrameCase {
    std::uint32_t address;
    const char* frame;
    const char* checksum;
};
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << Hex8(c.address).toStdString();
}

class AddressFrame : public Protocol, public ::testing::WithParamInterface<FrameCase> {};

// The timeline shows each written byte with the sN pauses recorded between bytes. 31 is followed
// by its complement CE, and each byte of the address frame goes out alone.
TEST_P(AddressFrame, WriteMemoryCommandSendsTheAddressFrameByteByByte) {
    const FrameCase& c = GetParam();
    OpenBootloader();
    RecordTimeline();
    BootloaderAddress = c.address;
    CaptureConsole();
    SendWriteMemoryCommand(Session().link(), UpgradePacing::Careful);
    EXPECT_EQ(captured,
              (QStringList{"P SEND WRITE COMMAND", "P num of bytes received: 1", "A received: 79",
                           "A ACK", "P SEND ADDRESS + CHECKSUM", "P Address: " + Hex8(c.address),
                           QStringLiteral("P address checksum: ") + c.checksum,
                           "P num of bytes received: 1", "A received: 79", "A ACK"}));
    // The checksum is the XOR of the four address bytes, for example 08 ^ 01 ^ FC ^ 00 = F5.
    EXPECT_EQ(Hex2(AddressChecksum(c.address)), c.checksum);
    EXPECT_EQ(Timeline(), QStringLiteral("31 s1 CE s1 s20 ") +
                              QString(c.frame).replace(QLatin1Char(' '), " s1 ") +
                              QStringLiteral(" s1 s20"));
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressFrame,
                         ::testing::Values(FrameCase{0x08000000, "08 00 00 00 08", "08"},
                                           FrameCase{0x08000100, "08 00 01 00 09", "09"},
                                           FrameCase{0x0801FC00, "08 01 FC 00 F5", "F5"}),
                         [](const auto& info) { return Hex8(info.param.address).toStdString(); });

// The checksum starts with the count byte (size - 1) and XORs in each data byte. For A1 B2 C3: 02
// ^ A1 ^ B2 ^ C3 = D2.
TEST_F(Protocol, BlockChecksumIsTheCountByteXorTheData) {
    const struct {
        QByteArray image;
        std::uint8_t checksum;
    } cases[] = {
        {QByteArray(256, '\xFF'), 0xFF},  // FF xor an even number of FF
        {QByteArray::fromHex("010203"), 0x02},
        {QByteArray::fromHex("A1B2C3"), 0xD2},
        {QByteArray(1, '\x5A'), 0x5A},
    };
    for (const auto& c : cases) {
        LoadImage(c.image);
        SplitFirmwareImage();
        // The count byte is size - 1, so 256 bytes give 0xFF and 1 byte gives 0x00.
        const auto count = static_cast<std::uint8_t>(c.image.size() - 1);
        EXPECT_EQ(BlockChecksum(0, count), c.checksum) << c.image.toHex().constData();
    }
}

// Ten bytes: 07, seven zeros, the version, then 07 XOR the version, for example 07 ^ 12 = 15 and
// 07 ^ FF = F8.
TEST_F(Protocol, VersionRecordCarriesTheVersionAndItsChecksum) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {4, "07000000000000000403"},
        {7, "07000000000000000700"},
        {0x12, "07000000000000001215"},
        {255, "0700000000000000FFF8"},
    };
    for (const auto& [version, hex] : cases) {
        const auto frame = VersionRecordFrame(version);
        const QByteArray bytes(reinterpret_cast<const char*>(frame.data()), 10);
        EXPECT_EQ(HexOf(bytes), QString::fromLatin1(hex)) << version;
    }
}

// The erase runs first so the bootloader accepts writes. Between data bytes the timeline shows b
// pauses instead of s1.
TEST_F(Protocol, OneBlockIsPacedByteByByteWithBusyPausesBetweenDataBytes) {
    OpenBootloader();
    SendEraseCommand(Session().link(), UpgradePacing::Careful);
    LoadImage(QByteArray::fromHex("A1B2C3"));
    SplitFirmwareImage();
    RecordTimeline();
    CaptureConsole();
    std::vector<int> maximum, positions;
    WriteFirmwareBlocks(Session().link(), 
        {[&](int m) { maximum.push_back(m); }, [&](int p) { positions.push_back(p); }},
        UpgradePacing::Careful);
    EXPECT_EQ(Timeline(),
              "31 s1 CE s1 s20 08 s1 00 s1 00 s1 00 s1 08 s1 s20 "
              "02 s1 A1 b B2 b C3 b D2 s1");
    EXPECT_EQ(captured, (QStringList{"A Start Write Command",
                                     "A ",
                                     "P SEND WRITE COMMAND",
                                     "P num of bytes received: 1",
                                     "A received: 79",
                                     "A ACK",
                                     "P SEND ADDRESS + CHECKSUM",
                                     "P Address: 08000000",
                                     "P address checksum: 08",
                                     "P num of bytes received: 1",
                                     "A received: 79",
                                     "A ACK",
                                     "P SEND N BYTE + DATA + CHECKSUM",
                                     "P N_byte: 02",
                                     "P chunk size: 3",
                                     "P data checksum: D2",
                                     "P num of bytes received: 1",
                                     "A received: 79",
                                     "A ACK",
                                     "P "}));
    // The progress callbacks receive the block count once as the maximum, then each block's index
    // as it is sent.
    EXPECT_EQ(maximum, std::vector<int>{1});
    EXPECT_EQ(positions, std::vector<int>{0});
    // The write address advances by the bytes written: 3 bytes move it to 0x08000003.
    EXPECT_EQ(BootloaderAddress, 0x08000003u);
}

// With 256 bytes of FF, the count, every data byte and the checksum are all FF.
TEST_F(Protocol, FullBlockIsAnnouncedWithCountByteFF) {
    OpenBootloader();
    SendEraseCommand(Session().link(), UpgradePacing::Careful);
    LoadImage(QByteArray(256, '\xFF'));
    SplitFirmwareImage();
    CaptureConsole();
    WriteFirmwareBlocks(Session().link(), {}, UpgradePacing::Careful);
    EXPECT_TRUE(captured.contains("P N_byte: FF"));
    EXPECT_TRUE(captured.contains("P chunk size: 256"));
    EXPECT_TRUE(captured.contains("P data checksum: FF"));
    // The count byte, 256 data bytes and the checksum, each written alone.
    const auto& writes = boot->Writes();
    // The count byte, 256 data bytes and the checksum give 258 single-byte writes at the end.
    ASSERT_GE(writes.size(), 258u);
    EXPECT_EQ(writes[writes.size() - 258], sim::Bytes{0xFF});
    EXPECT_TRUE(std::all_of(writes.end() - 258, writes.end(),
                            [](const sim::Bytes& w) { return w == sim::Bytes{0xFF}; }));
}

// With no blocks, the bar maximum is still set, to 0. No position is reported and nothing reaches
// the link.
TEST_F(Protocol, EmptyImageSendsNoBlockAndSetsTheBarMaximumToZero) {
    OpenBootloader();
    LoadImage(QByteArray());
    SplitFirmwareImage();
    const std::size_t before = boot->Writes().size();
    CaptureConsole();
    std::vector<int> maximum, positions;
    WriteFirmwareBlocks(Session().link(), 
        {[&](int m) { maximum.push_back(m); }, [&](int p) { positions.push_back(p); }},
        UpgradePacing::Careful);
    EXPECT_EQ(boot->Writes().size(), before);
    EXPECT_EQ(maximum, std::vector<int>{0});
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(captured, (QStringList{"A Start Write Command", "A "}));
}

// The erase sends 43 with its complement BC, then FF with its complement 00. The go command sends
// 21 with DE, then the start address frame, with longer s100 pauses.
TEST_F(Protocol, EraseAndGoArePacedAsThePedalExpects) {
    OpenBootloader();
    RecordTimeline();
    CaptureConsole();
    SendEraseCommand(Session().link(), UpgradePacing::Careful);
    SendGoCommand(Session().link(), UpgradePacing::Careful);
    EXPECT_EQ(Timeline(),
              "s1 43 s1 BC s20 s1 FF s1 00 s20 "
              "21 s1 DE s1 s100 08 s1 00 s1 00 s1 00 s1 08 s1 s100");
    EXPECT_EQ(
        captured,
        (QStringList{"A Start Erase Command", "P num of bytes received: 1", "A received: 79",
                     "A ACK", "P num of bytes received: 1", "A received: 79", "A ACK", "P ",
                     "P SEND GO COMMAND", "P num of bytes received: 1", "A received: 79", "A ACK",
                     "P SEND ADDRESS + CHECKSUM", "P Address: 08000000", "P address checksum: 08",
                     "P num of bytes received: 1", "A received: 79", "A ACK"}));
    // The simulated bootloader records the start address from the go command's address frame.
    EXPECT_EQ(boot->Started(), 0x08000000u);
}

// Paced by the bootloader's answers, each frame goes out in one write and
// the next follows its ACK: no sleeps, no pauses between bytes; the log is
// the same.
TEST_F(Protocol, PacedByAnswersEveryFrameGoesOutWholeWithNoPause) {
    // Runs the whole sequence with ByAnswers pacing. In the timeline, colon-joined bytes are one
    // write.
    OpenBootloader();
    LoadImage(QByteArray::fromHex("A1B2C3"));
    SplitFirmwareImage();
    RecordTimeline();
    CaptureConsole();
    SendEraseCommand(Session().link(), UpgradePacing::ByAnswers);
    WriteFirmwareBlocks(Session().link(), {}, UpgradePacing::ByAnswers);
    WriteVersionRecord(Session().link(), 4, UpgradePacing::ByAnswers);
    SendGoCommand(Session().link(), UpgradePacing::ByAnswers);
    // The version record goes to 0x0801FC00, whose checksum is 08 ^ 01 ^ FC ^ 00 = F5.
    EXPECT_EQ(Timeline(),
              "43:BC FF:00 "
              "31:CE 08:00:00:00:08 02:A1:B2:C3:D2 "
              "31:CE 08:01:FC:00:F5 07:00:00:00:00:00:00:00:04:03 "
              "21:DE 08:00:00:00:08");
    EXPECT_TRUE(captured.contains("P N_byte: 02"));
    EXPECT_TRUE(captured.contains("P data checksum: D2"));
    // Ten ACKs: two for the erase, three for each of the two write-memory sequences (the block and
    // the version record), and two for the go command.
    EXPECT_EQ(captured.count("A ACK"), 10);
    EXPECT_EQ(boot->Started(), 0x08000000u);
}

// The one function that reads the bootloader: whatever the answer, the step
// ends with a verdict and nothing of it is left for the next step.
struct ExchangeCase {
    // Case label, used for the test name.
    const char* name;
    // Queued before the exchange starts, so it must be discarded and never taken as the answer.
    sim::Bytes before;  // already waiting when the step starts (an earlier step's leftovers)
    sim::Bytes answer;  // what the bootloader sends once the step's bytes are out
    // How many bytes the step expects: 1 for a plain ACK, more for a read.
    int answerBytes;
    BootloaderAnswer::Outcome outcome;
    QStringList log;  // LogBootloaderReply's lines for it
};
void PrintTo(const ExchangeCase& c, std::ostream* os) {
    *os << c.name;
}

class Exchange : public Protocol, public ::testing::WithParamInterface<ExchangeCase> {};

// Each answer must end in the expected outcome, with exactly the answer's bytes captured and the
// link's queue empty afterwards.
TEST_P(Exchange, ReadsExactlyTheAnswerAndLeavesNothingBehind) {
    const ExchangeCase& c = GetParam();
    OpenBootloader();
    boot->Queue(c.before);
    bool sent = false;
    // The callback stands in for sending the step's bytes; the answer is queued only when it runs,
    // after any leftovers.
    const BootloaderAnswer answer = BootloaderExchange(Session().link(), 
        [&] {
            sent = true;
            boot->Queue(c.answer);
        },
        c.answerBytes, 20);
    EXPECT_TRUE(sent);
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(ToBytes(answer.bytes), c.answer);
    // Starts at 99 so that a GetQueueStatus call that did not write the count would also fail.
    std::uint32_t left = 99;
    ASSERT_EQ(boot->GetQueueStatus(Session().link().Handle(), left), ftd::FT_OK);
    EXPECT_EQ(left, 0u);
    // The reply log is checked only for one-byte answers; multi-byte cases list no lines.
    if (c.answerBytes == 1) {
        CaptureConsole();
        LogBootloaderReply(answer);
        EXPECT_EQ(captured, c.log);
    }
}

// The three lines logged for a single ACK, 0x79.
const QStringList kAckLog = {"P num of bytes received: 1", "A received: 79", "A ACK"};

// An ACK with an extra byte is TooLong yet still logs as an ACK. A read answer shorter than asked
// is Incomplete. A NACK on a read is Refused. No bytes at all gives Silent.
INSTANTIATE_TEST_SUITE_P(
    Answers, Exchange,
    ::testing::Values(
        ExchangeCase{"Ack", {}, {0x79}, 1, BootloaderAnswer::Outcome::Whole, kAckLog},
        ExchangeCase{"Nack",
                     {},
                     {0x1F},
                     1,
                     BootloaderAnswer::Outcome::Refused,
                     {"P num of bytes received: 1", "A received: 1F", "A NOT ACK"}},
        ExchangeCase{"OtherByte",
                     {},
                     {0x00},
                     1,
                     BootloaderAnswer::Outcome::WrongByte,
                     {"P num of bytes received: 1", "A received: 00"}},
        ExchangeCase{"AckWithATail",
                     {},
                     {0x79, 0x1F},
                     1,
                     BootloaderAnswer::Outcome::TooLong,
                     {"P num of bytes received: 2", "A received: 79", "A ACK"}},
        ExchangeCase{"Nothing", {}, {}, 1, BootloaderAnswer::Outcome::Silent, {"A received: "}},
        // An ACK left over from an earlier step is not this step's answer.
        ExchangeCase{
            "OnlyAnOldAck", {0x79}, {}, 1, BootloaderAnswer::Outcome::Silent, {"A received: "}},
        ExchangeCase{"ReadWhole", {}, {0x79, 1, 2, 3}, 4, BootloaderAnswer::Outcome::Whole, {}},
        ExchangeCase{"ReadCut", {}, {0x79, 1}, 4, BootloaderAnswer::Outcome::Incomplete, {}},
        ExchangeCase{
            "ReadTooLong", {}, {0x79, 1, 2, 3, 4}, 4, BootloaderAnswer::Outcome::TooLong, {}},
        ExchangeCase{"ReadRefused", {}, {0x1F}, 4, BootloaderAnswer::Outcome::Refused, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Read Memory as AN3155 has it: 11 EE, the address frame with its XOR, N - 1
// and its complement; the answer is ACK at each stage, then the N bytes. The
// read-back sends it without pauses.
TEST_F(Protocol, ReadMemoryFramesFollowTheBootloaderFormat) {
    // Erases and writes a 3-byte block first, so the read-back at 0x08000000 has known contents.
    OpenBootloader();
    SendEraseCommand(Session().link(), UpgradePacing::Careful);
    LoadImage(QByteArray::fromHex("A1B2C3"));
    SplitFirmwareImage();
    WriteFirmwareBlocks(Session().link(), {}, UpgradePacing::Careful);
    RecordTimeline();
    CaptureConsole();
    // Three bytes are asked for, so the count byte is 02 with its complement FD.
    EXPECT_EQ(ToBytes(ReadFlash(Session().link(), 0x08000000, 3, "block 0")), (sim::Bytes{0xA1, 0xB2, 0xC3}));
    // Nothing was written there, so the simulated flash answers 256 bytes of FF. The count FF is
    // followed by its complement 00.
    EXPECT_EQ(ToBytes(ReadFlash(Session().link(), 0x0801FF00, 256, "the last page's end")), sim::Bytes(256, 0xFF));
    // Read frames go out without the pause tokens the careful writes show. 0x0801FF00 gives the
    // checksum 08 ^ 01 ^ FF ^ 00 = F6.
    EXPECT_EQ(Timeline(), "11 EE 08 00 00 00 08 02 FD 11 EE 08 01 FF 00 F6 FF 00");
    EXPECT_TRUE(captured.isEmpty());
    // Each read reached the bootloader's count stage once, and a successful read logs nothing.
    EXPECT_EQ(boot->Count(Step::ReadCount), 2);
}

}  // namespace

// How the pedal's bytes reach the host: pieces of a split reply, late bytes,
// pacing at the wire rate, purges, and a pedal that drops off the bus.
#include <gtest/gtest.h>

#include "sim/VirtualPedal.h"
#include "sim/VirtualPedalDriver.h"
#include "tests/sim/SimTestSupport.h"

using namespace simtest;
using sim::Bytes;

namespace {

class Delivery : public ::testing::Test {
protected:
    std::int64_t now = 5000;
    sim::VirtualPedal pedal{[this] { return now; }};

    std::string Read(std::size_t max) {
        Bytes bytes(max);
        bytes.resize(pedal.Take(bytes.data(), max));
        return Text(bytes);
    }
    std::string WholeReport() {
        sim::VirtualPedal plain;
        plain.Receive(B({0x02, 0x00}));
        return Text(plain.TakeAll());
    }
};

TEST_F(Delivery, SplitReplyShowsTheNextPieceOnlyAfterTheFirstWasRead) {
    pedal.SplitNextReplyAfter(10);
    pedal.Receive(B({0x02, 0x00}));
    const std::string whole = WholeReport();

    EXPECT_EQ(pedal.Pending(), 10u);
    EXPECT_EQ(pedal.Pending(), 10u) << "asking does not read";
    EXPECT_EQ(Read(4), whole.substr(0, 4));
    EXPECT_EQ(pedal.Pending(), 6u);
    EXPECT_EQ(Read(100), whole.substr(4, 6)) << "a read stops at the cut";
    EXPECT_EQ(pedal.Pending(), whole.size() - 10);
    EXPECT_EQ(Read(1000), whole.substr(10));
}

TEST_F(Delivery, SplitWithAGapArrivesLater) {
    sim::ReplyFault fault;
    fault.splitAfter = {3};
    fault.splitGapMs = 20;
    pedal.QueueReplyFault(fault);
    pedal.Receive(B({0x02, 0x00}));
    EXPECT_EQ(pedal.Pending(), 3u);
    Read(3);
    EXPECT_EQ(pedal.Pending(), 0u);
    EXPECT_TRUE(pedal.HasUndelivered());
    now += 20;
    EXPECT_EQ(pedal.Pending(), WholeReport().size() - 3);
}

TEST_F(Delivery, PacedRepliesTrickleOutAtTheWireRate) {
    pedal.SetWirePaced(true);
    const std::size_t size = WholeReport().size();
    pedal.Receive(B({0x02, 0x00}));
    pedal.Receive(B({0x02, 0x00}));  // queues behind the first on the one wire
    EXPECT_EQ(pedal.Pending(), 0u);
    now += 10;
    EXPECT_EQ(pedal.Pending(), 115u);  // 11.52 bytes per millisecond

    const std::int64_t bothMs = static_cast<std::int64_t>((2 * size * 1000 + 11519) / 11520);
    now = 5000 + bothMs - 2;
    EXPECT_LT(pedal.Pending(), 2 * size);
    now = 5000 + bothMs + 1;
    EXPECT_EQ(pedal.Pending(), 2 * size);
    EXPECT_EQ(Read(4 * size), WholeReport() + WholeReport());
}

TEST_F(Delivery, ReadSizeLimitSpreadsEveryReplyOverSeveralReads) {
    pedal.SetMaxReadSize(16);
    pedal.Receive(B({0x02, 0x00}));
    const std::string whole = WholeReport();
    EXPECT_EQ(pedal.Pending(), whole.size());
    std::string got;
    std::size_t reads = 0;
    for (std::string part; !(part = Read(4096)).empty(); ++reads) {
        EXPECT_LE(part.size(), 16u);
        got += part;
    }
    EXPECT_EQ(got, whole);
    EXPECT_EQ(reads, (whole.size() + 15) / 16);
}

TEST_F(Delivery, PurgeDropsOnlyWhatHasArrived) {
    pedal.Send(B({1, 2, 3}));
    pedal.SendAfter(B({4, 5}), 10);
    pedal.DropPending();
    EXPECT_EQ(pedal.Pending(), 0u);
    now += 10;
    EXPECT_EQ(pedal.TakeAll(), B({4, 5}));
}

// A pedal that keeps time: what the host writes takes its wire time to
// arrive, the bootloader takes its flash time before its ACK, and the answer
// takes its wire time back; until then the host reads nothing. Without
// keeping time the same pedal answers at once.
struct TimedCase {
    const char* name;
    bool inBootloader;
    std::vector<Bytes> before;  // answered at once (time stands still meanwhile)
    Bytes write;                // the write that is timed
    std::int64_t workUs;        // what the pedal does before it answers
    std::size_t answerBytes;    // of the answer, in order
};

class TimedPedal : public ::testing::TestWithParam<TimedCase> {};

TEST_P(TimedPedal, AnswersOnlyAfterTheWireAndTheWorkTookTheirTime) {
    const TimedCase& c = GetParam();
    std::size_t answer = 0;
    for (const bool keepsTime : {false, true}) {
        std::int64_t nowUs = 1000000;
        sim::VirtualPedal pedal;
        pedal.SetClockUs([&] { return nowUs; });
        pedal.SetKeepsTime(keepsTime);
        if (c.inBootloader) pedal.EnterBootloader();
        for (const Bytes& write : c.before) {
            pedal.Receive(write);
            nowUs += 1000000;  // long enough for any step to be answered
            pedal.TakeAll();
        }
        pedal.Receive(c.write);
        if (!keepsTime) {
            // Without keeping time the whole answer is there at once.
            answer = pedal.Pending();
            if (c.answerBytes > 0) EXPECT_EQ(answer, c.answerBytes);
            continue;
        }
        const std::int64_t arrived = nowUs + sim::VirtualPedal::WireUs(c.write.size());
        const std::int64_t firstByte = arrived + c.workUs + sim::VirtualPedal::WireUs(1);
        nowUs = firstByte - 1;
        EXPECT_EQ(pedal.Pending(), 0u) << "a microsecond before the first byte";
        EXPECT_EQ(pedal.UsUntilNextEvent(), 1);
        nowUs = firstByte;
        EXPECT_EQ(pedal.Pending(), 1u);
        nowUs = arrived + c.workUs + sim::VirtualPedal::WireUs(answer) - 1;
        EXPECT_EQ(pedal.Pending(), answer - 1) << "all but the last byte";
        nowUs += 1;
        EXPECT_EQ(pedal.Pending(), answer) << "the whole answer, once it crossed";
    }
}

const sim::StmBootloader::FlashTiming kTypical = sim::StmBootloader::FlashTiming::Typical();

Bytes DataFrame(std::size_t n) {
    Bytes frame{static_cast<std::uint8_t>(n - 1)};
    std::uint8_t sum = frame[0];
    for (std::size_t i = 0; i < n; ++i) {
        frame.push_back(static_cast<std::uint8_t>(i * 7));
        sum ^= frame.back();
    }
    frame.push_back(sum);
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TimedPedal,
    ::testing::Values(
        // 256 bytes are 128 half-words of 52.5 us: 6.72 ms of programming.
        TimedCase{"ABlockIsProgrammed",
                  true,
                  {B({0x7F}), B({0x43, 0xBC}), B({0xFF, 0x00}), B({0x31, 0xCE}),
                   B({0x08, 0x00, 0x00, 0x00, 0x08})},
                  DataFrame(256),
                  128 * kTypical.halfWordProgramNs / 1000,
                  1},
        TimedCase{"TheFlashIsErased",
                  true,
                  {B({0x7F}), B({0x43, 0xBC})},
                  B({0xFF, 0x00}),
                  kTypical.massEraseUs,
                  1},
        // A read: ACK and the 256 bytes, all on the wire.
        TimedCase{"AReadComesBackAtTheWireRate",
                  true,
                  {B({0x7F}), B({0x11, 0xEE}), B({0x08, 0x00, 0x00, 0x00, 0x08})},
                  B({0xFF, 0x00}),
                  0,
                  257},
        // The effect side's answer to the device information request (its
        // size as the pedal prints it).
        TimedCase{"TheEffectAnswersAfterTheRequestArrived", false, {}, B({0x02, 0x00}), 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualPedalDriver, APedalThatUnplugsItselfLeavesTheDriver) {
    sim::VirtualPedalDriver driver;
    sim::VirtualPedal& pedal = driver.AddDevice("QM3-0001");
    pedal.EnterBootloader();
    pedal.UnplugAtBootloaderStep(1);

    ftd::FT_HANDLE handle = 0;
    ASSERT_EQ(driver.OpenBySerialNumber("QM3-0001", handle), ftd::FT_OK);
    std::uint32_t count = 0, written = 0, queued = 0;
    const std::uint8_t sync = 0x7F, getId[2] = {0x02, 0xFD};
    ASSERT_EQ(driver.Write(handle, &sync, 1, written), ftd::FT_OK);
    ASSERT_EQ(driver.GetQueueStatus(handle, queued), ftd::FT_OK);
    EXPECT_EQ(queued, 1u);
    std::uint8_t ack = 0;
    std::uint32_t got = 0;
    ASSERT_EQ(driver.Read(handle, &ack, 1, got), ftd::FT_OK);
    EXPECT_EQ(ack, 0x79);

    EXPECT_EQ(driver.Write(handle, getId, 2, written), ftd::FT_OK);
    EXPECT_TRUE(pedal.Unplugged());
    EXPECT_EQ(driver.GetQueueStatus(handle, queued), ftd::FT_IO_ERROR);
    EXPECT_EQ(driver.Write(handle, getId, 2, written), ftd::FT_IO_ERROR);
    ASSERT_EQ(driver.ListDeviceCount(count), ftd::FT_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(driver.AttachedCount(), 0u);
}

TEST(VirtualPedalDriver, PullingThePlugSilencesThePedal) {
    sim::VirtualPedalDriver driver;
    driver.AddDevice("A");
    driver.Unplug(0);
    EXPECT_TRUE(driver.Pedal(0).Unplugged());
    driver.Pedal(0).Receive(B({0x02, 0x00}));
    EXPECT_EQ(driver.Pedal(0).Pending(), 0u);
}

}  // namespace

/*
 * Models the microcontroller's serial ROM bootloader as a byte-at-a-time state machine. Feed
 * advances state_ with each byte and collects a frame in frame_; once a frame is complete, one of
 * the On* handlers checks it and calls Verdict. Verdict numbers the step, applies any injected
 * fault for that step, and queues the ACK or NACK through hooks_.send. Data answers such as the
 * Get list or Read Memory bytes go through Send, which cuts them into pieces while the current
 * step is split. Flash and RAM are plain byte vectors reached through Memory, and Go or an
 * injected unplug leaves through the other hooks.
 */
#include "sim/StmBootloader.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

// The command codes carried out after synchronisation; OnComplement answers any other code with a
// NACK.
constexpr std::uint8_t kGet = 0x00;
constexpr std::uint8_t kGetVersion = 0x01;
constexpr std::uint8_t kGetId = 0x02;
constexpr std::uint8_t kReadMemory = 0x11;
constexpr std::uint8_t kGo = 0x21;
constexpr std::uint8_t kWriteMemory = 0x31;
constexpr std::uint8_t kErase = 0x43;

// Eight upper-case hex digits for log lines, e.g. 0x08000000 gives "08000000".
std::string Hex32(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

// XOR of the bytes, which the address, write and erase frames carry as their checksum: the address
// 08 00 00 00 must be followed by 0x08.
std::uint8_t Xor(const std::uint8_t* data, std::size_t size) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum ^= data[i];
    return sum;
}

}  // namespace

// Flash starts fully erased (0xFF), so a first Write Memory into it passes the not-erased check;
// RAM starts zeroed.
StmBootloader::StmBootloader(Hooks hooks)
    : hooks_(std::move(hooks)), flash_(kFlashSize, 0xFF), ram_(kRamSize, 0x00) {}

// Drops any frame in progress, so a host must sync again before its next command.
void StmBootloader::Reset() {
    state_ = State::WaitSync;
    frame_.clear();
    need_ = 0;
    steps_ = 0;
    writeCommands_ = 0;
}

void StmBootloader::ClearFaults() {
    stepFaults_.clear();
    nackWrites_.clear();
    corruptions_.clear();
}

// Unsplit, the whole answer goes out as one piece after splitDelayUs_, which Verdict set to the
// step's work time for an ACK. While split, each piece goes out splitGapUs_ after the one before,
// and splitDelayUs_ keeps growing across calls, so read data sent after a split ACK continues the
// same series. With 1-byte pieces 5 ms apart, the ACK goes at 0 and three data bytes at 5000,
// 10000 and 15000 us.
void StmBootloader::Send(const Bytes& bytes) {
    if (splitPiece_ == 0) {
        hooks_.send(bytes, splitDelayUs_);
        return;
    }
    for (std::size_t from = 0; from < bytes.size(); from += splitPiece_) {
        const std::size_t to = std::min(bytes.size(), from + splitPiece_);
        hooks_.send(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                          bytes.begin() + static_cast<std::ptrdiff_t>(to)),
                    splitDelayUs_);
        splitDelayUs_ += splitGapUs_;
    }
}

// The bounds are computed in 64 bits so that address + size cannot wrap. A range must lie wholly
// in one region: 0x0801FFFF with size 2 ends at 0x08020001, past flash, and gives null.
std::uint8_t* StmBootloader::Memory(std::uint32_t address, std::size_t size, bool* isFlash) {
    const std::uint64_t begin = address;
    const std::uint64_t end = begin + size;
    if (begin >= kFlashBase && end <= std::uint64_t{kFlashBase} + kFlashSize) {
        if (isFlash) *isFlash = true;
        return flash_.data() + (begin - kFlashBase);
    }
    if (begin >= kRamBase && end <= std::uint64_t{kRamBase} + kRamSize) {
        if (isFlash) *isFlash = false;
        return ram_.data() + (begin - kRamBase);
    }
    return nullptr;
}

// Every call uses up one step number, answered or not. A NACK is sent at once and an ACK after
// workUs. The return value tells the caller whether to carry out the operation: NoAnswer,
// WrongByte, Late, Tail and Split keep the original outcome, while Nack and Unplug stop it.
bool StmBootloader::Verdict(bool ok, const std::string& what, std::int64_t workUs) {
    const std::size_t step = steps_++;
    // A split lasts for the answer of one step only; every new step starts unsplit.
    splitPiece_ = 0;
    splitDelayUs_ = ok ? workUs : 0;
    if (!ok) log_.push_back("nack " + what);
    auto it = stepFaults_.find(step);
    if (it == stepFaults_.end()) {
        Send({ok ? kAck : kNack});
        return ok;
    }
    const BootFault fault = it->second;
    // Faults are one-shot: once a step's fault fires, it is removed.
    stepFaults_.erase(it);
    const std::string where = "step " + std::to_string(step) + " (" + what + "): ";
    switch (fault.kind) {
        case BootFault::NoAnswer:
            log_.push_back(where + "no answer");
            // No byte is queued, but ok is still returned, so the operation takes place without an
            // answer.
            return ok;
        case BootFault::Nack:
            log_.push_back(where + "injected nack");
            // An injected NACK goes out at once, not after the work time an ACK would have waited
            // for.
            splitDelayUs_ = 0;
            Send({kNack});
            return false;
        case BootFault::WrongByte:
            log_.push_back(where + "wrong byte");
            Send({fault.byte});
            return ok;
        case BootFault::Late:
            log_.push_back(where + "late answer");
            // Goes straight to the hook, not through Send, so a late answer is never cut into
            // pieces; it waits the work time plus delayMs.
            hooks_.send({ok ? kAck : kNack}, splitDelayUs_ + fault.delayMs * 1000);
            return ok;
        case BootFault::Unplug:
            log_.push_back(where + "unplugged");
            // Dead makes Feed ignore every byte until Reset.
            state_ = State::Dead;
            if (hooks_.unplug) hooks_.unplug();
            return false;
        case BootFault::Tail:
            log_.push_back(where + "extra byte");
            Send({ok ? kAck : kNack, fault.byte});
            return ok;
        case BootFault::Split:
            log_.push_back(where + "split answer");
            // A piece size of 0 is raised to 1, so the loop in Send always advances.
            splitPiece_ = std::max<std::size_t>(fault.pieceBytes, 1);
            splitGapUs_ = fault.delayMs * 1000;
            Send({ok ? kAck : kNack});
            return ok;
    }
    return ok;
}

void StmBootloader::Feed(std::uint8_t byte) {
    switch (state_) {
        case State::Dead:
            return;
        case State::WaitSync:
            // Until the first 0x7F the real part is still measuring the baud
            // rate and ignores everything else.
            if (byte == kSync && Verdict(true, "sync")) {
                // Reached only when the sync step goes ahead; an injected Nack or Unplug at step 0
                // leaves the machine waiting for sync.
                log_.push_back("sync");
                state_ = State::Command;
            }
            return;
        case State::Command:
            // Once synchronised, the part takes every byte as a command code,
            // 0x7F included: a host that syncs again gets silence, and a NACK
            // when its next byte is not the complement. Flashers rely on that
            // to find a bootloader left running by an earlier session.
            command_ = byte;
            state_ = State::Complement;
            return;
        case State::Complement:
            state_ = State::Command;
            OnComplement(byte);
            return;
        // Four address bytes, high byte first, then their XOR checksum.
        case State::Address:
            frame_.push_back(byte);
            if (frame_.size() == 5) {
                state_ = State::Command;
                OnAddress();
            }
            return;
        // The byte count N, then its complement.
        case State::ReadCount:
            frame_.push_back(byte);
            if (frame_.size() == 2) {
                state_ = State::Command;
                OnReadCount();
            }
            return;
        // A count byte N announces N + 1 data bytes. N stays at frame_[0] because the checksum
        // covers it too. With N = 0xFF, 256 data bytes follow, and the frame holds 257 bytes
        // before the checksum.
        case State::WriteCount:
            frame_.assign(1, byte);
            need_ = std::size_t{byte} + 1;
            state_ = State::WriteData;
            return;
        case State::WriteData:
            frame_.push_back(byte);
            if (frame_.size() == need_ + 1) state_ = State::WriteChecksum;
            return;
        case State::WriteChecksum:
            frame_.push_back(byte);
            state_ = State::Command;
            OnWriteFrame();
            return;
        // 0xFF selects a global erase, which is followed by a single checksum byte; any other N is
        // followed by N + 1 page numbers and then a checksum.
        case State::EraseCount:
            frame_.assign(1, byte);
            if (byte == 0xFF) {
                state_ = State::EraseGlobalChecksum;
            } else {
                need_ = std::size_t{byte} + 1;
                state_ = State::ErasePages;
            }
            return;
        // Each handler is entered with state_ already back at Command, so a refused frame leaves
        // the machine waiting for a new command, and a handler that needs more bytes sets its own
        // state.
        case State::EraseGlobalChecksum:
            state_ = State::Command;
            OnEraseGlobal(byte);
            return;
        case State::ErasePages:
            frame_.push_back(byte);
            if (frame_.size() == need_ + 1) state_ = State::EraseChecksum;
            return;
        case State::EraseChecksum:
            state_ = State::Command;
            OnErasePages(byte);
            return;
    }
}

// Get, Get Version and Get ID answer ACK, data, ACK, which uses two steps. A fault on the first
// step stops the data, and the second ACK is logged only if it goes ahead.
void StmBootloader::OnComplement(std::uint8_t byte) {
    if (byte != static_cast<std::uint8_t>(command_ ^ 0xFF)) {
        char what[48];
        std::snprintf(what, sizeof what, "command %02X %02X: bad complement", command_, byte);
        Verdict(false, what);
        return;
    }
    switch (command_) {
        case kGet:
            if (!Verdict(true, "get")) return;
            // Only the commands this model carries out: the erase is the
            // one-byte-page 0x43, not the extended 0x44.
            Send({0x07, kBootloaderVersion, kGet, kGetVersion, kGetId, kReadMemory, kGo,
                  kWriteMemory, kErase});
            if (Verdict(true, "get")) log_.push_back("get");
            return;
        case kGetVersion:
            if (!Verdict(true, "get-version")) return;
            Send({kBootloaderVersion, 0x00, 0x00});
            if (Verdict(true, "get-version")) log_.push_back("get-version");
            return;
        case kGetId:
            if (!Verdict(true, "get-id")) return;
            // The product ID follows, high byte first: 0x0410 is sent as 04 10.
            Send({0x01, static_cast<std::uint8_t>(kProductId >> 8),
                  static_cast<std::uint8_t>(kProductId & 0xFF)});
            if (Verdict(true, "get-id")) log_.push_back("get-id");
            return;
        case kReadMemory:
        case kGo:
        case kWriteMemory:
            // The write index is taken before the command's ACK, so a Write Memory refused by an
            // injected fault at this step still uses up an index for NackWriteCommand.
            if (command_ == kWriteMemory) writeIndex_ = writeCommands_++;
            if (!Verdict(true, "command")) return;
            frame_.clear();
            state_ = State::Address;
            return;
        case kErase:
            if (!Verdict(true, "erase")) return;
            state_ = State::EraseCount;
            return;
        default: {
            char what[32];
            std::snprintf(what, sizeof what, "command %02X: not supported", command_);
            Verdict(false, what);
            return;
        }
    }
}

// Only the first byte of the address is checked here (size 1). Read and Write ranges are checked
// again once their length is known. Go must point into flash; a RAM address gets a NACK.
void StmBootloader::OnAddress() {
    const std::uint32_t address = (std::uint32_t{frame_[0]} << 24) |
                                  (std::uint32_t{frame_[1]} << 16) |
                                  (std::uint32_t{frame_[2]} << 8) | frame_[3];
    const char* name = command_ == kReadMemory ? "read" : command_ == kGo ? "go" : "write";
    const std::string what = std::string(name) + " " + Hex32(address);
    if (Xor(frame_.data(), 4) != frame_[4]) {
        Verdict(false, what + ": bad address checksum");
        return;
    }
    bool isFlash = false;
    const bool valid = Memory(address, 1, &isFlash) != nullptr && (command_ != kGo || isFlash);
    if (!valid) {
        Verdict(false, what + ": bad address");
        return;
    }
    if (!Verdict(true, what)) return;
    address_ = address;
    frame_.clear();
    if (command_ == kReadMemory) {
        state_ = State::ReadCount;
    } else if (command_ == kWriteMemory) {
        state_ = State::WriteCount;
    } else {
        log_.push_back(what);
        // After Go the bootloader waits for a fresh sync, and the go hook hands the following
        // bytes to the started firmware.
        state_ = State::WaitSync;
        if (hooks_.go) hooks_.go(address);
    }
}

// N + 1 bytes, 1 to 256: N = 0xFF with complement 0x00 reads 256 bytes. The range must fit wholly
// inside flash or RAM.
void StmBootloader::OnReadCount() {
    const std::size_t size = std::size_t{frame_[0]} + 1;
    const std::string what = "read " + Hex32(address_) + " " + std::to_string(size);
    if (frame_[1] != static_cast<std::uint8_t>(frame_[0] ^ 0xFF)) {
        Verdict(false, what + ": bad complement");
        return;
    }
    const std::uint8_t* memory = Memory(address_, size);
    if (!memory) {
        Verdict(false, what + ": out of range");
        return;
    }
    if (!Verdict(true, what)) return;
    // The data goes through Send after the ACK, so a split step cuts the data into pieces as well.
    Send(Bytes(memory, memory + size));
    log_.push_back(what);
}

// frame_ is [N, data..., checksum], so size is the frame length minus 2, and the checksum covers N
// and the data. The checks run in order: checksum, range, erased state, injected NACK. An injected
// NACK stays armed if the write fails an earlier check.
void StmBootloader::OnWriteFrame() {
    const std::size_t size = frame_.size() - 2;
    const std::uint8_t* data = frame_.data() + 1;
    const std::string what = "write " + Hex32(address_) + " " + std::to_string(size);
    if (Xor(frame_.data(), frame_.size() - 1) != frame_.back()) {
        Verdict(false, what + ": bad checksum");
        return;
    }
    bool isFlash = false;
    std::uint8_t* memory = Memory(address_, size, &isFlash);
    if (!memory) {
        Verdict(false, what + ": out of range");
        return;
    }
    // Flash bits only go from 1 to 0 when programmed; the part refuses to
    // program anything that has not been erased first.
    if (isFlash && std::any_of(memory, memory + size, [](std::uint8_t b) { return b != 0xFF; })) {
        Verdict(false, what + ": not erased");
        return;
    }
    if (nackWrites_.count(writeIndex_)) {
        nackWrites_.erase(writeIndex_);
        Verdict(false, what + ": injected");
        return;
    }
    // With Typical timing, 256 bytes are 128 half-words at 52.5 us each, so the ACK comes 6720 us
    // later. RAM writes are acknowledged at once.
    if (!Verdict(true, what, isFlash ? timing_.ProgramUs(size) : 0)) return;
    std::copy(data, data + size, memory);
    log_.push_back(what);
    // Each pending corruption whose address lies in [address_, address_ + size) flips its mask
    // bits in the programmed byte and is used up. The >= test comes first so the unsigned
    // subtraction cannot wrap.
    for (auto it = corruptions_.begin(); it != corruptions_.end();) {
        if (it->first >= address_ && it->first - address_ < size) {
            memory[it->first - address_] ^= it->second;
            log_.push_back("corrupted " + Hex32(it->first));
            it = corruptions_.erase(it);
        } else {
            ++it;
        }
    }
}

// The global erase is accepted only with the checksum byte 0x00. It resets all flash to 0xFF and
// is acknowledged after massEraseUs.
void StmBootloader::OnEraseGlobal(std::uint8_t checksum) {
    if (checksum != 0x00) {
        Verdict(false, "erase global: bad checksum");
        return;
    }
    if (!Verdict(true, "erase global", timing_.massEraseUs)) return;
    std::fill(flash_.begin(), flash_.end(), 0xFF);
    log_.push_back("erase global");
}

// The checksum is the XOR of N and every page number. The log shows only the lowest and highest
// page, e.g. "erase pages 0..52". Any page at or above kPageCount refuses the whole frame. The ACK
// waits count × pageEraseUs, so 53 pages with Typical timing take 1.06 s, and a page listed twice
// counts twice.
void StmBootloader::OnErasePages(std::uint8_t checksum) {
    const std::uint8_t* pages = frame_.data() + 1;
    const std::size_t count = frame_.size() - 1;
    std::string what = "erase pages";
    if (count > 0) {
        const auto [lo, hi] = std::minmax_element(pages, pages + count);
        what += " " + std::to_string(*lo) + ".." + std::to_string(*hi);
    }
    if (Xor(frame_.data(), frame_.size()) != checksum) {
        Verdict(false, what + ": bad checksum");
        return;
    }
    if (std::any_of(pages, pages + count, [](std::uint8_t p) { return p >= kPageCount; })) {
        Verdict(false, what + ": no such page");
        return;
    }
    if (!Verdict(true, what, static_cast<std::int64_t>(count) * timing_.pageEraseUs)) return;
    for (std::size_t i = 0; i < count; ++i)
        std::fill_n(flash_.begin() + std::ptrdiff_t{pages[i]} * kPageSize, kPageSize, 0xFF);
    log_.push_back(what);
}

}  // namespace sim

/*
 * Models the pedal's serial side: writes come in through Receive and reply bytes go out through an
 * ordered queue of Chunks. When the pedal keeps time, writes wait in inbound_ until their wire
 * time has passed, and Advance takes them in. TakeIn passes bytes to the StmBootloader while in
 * bootloader mode and to ReceiveDsp otherwise. ReceiveDsp frames them into messages and Execute
 * carries them out. Replies pass through Reply, which applies the next ReplyFault before queuing.
 * The bootloader reaches the same queue through its hooks. A reader polls Pending and Take, and
 * the UsUntilNextEvent and MsUntilNextByte helpers say how long to wait.
 */
#include "sim/VirtualPedal.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace sim {
namespace {

// The DSP command codes; MessageLength gives each its fixed message length.
constexpr std::uint8_t kParameterWrite = 0x01;
constexpr std::uint8_t kDeviceInformation = 0x02;
constexpr std::uint8_t kStoreSettings = 0x03;
constexpr std::uint8_t kAssign = 0x04;
constexpr std::uint8_t kOpenEffect = 0x05;
constexpr std::uint8_t kMidiChannel = 0x07;
constexpr std::uint8_t kFootswitch = 0x08;
constexpr std::uint8_t kTuningOrNoteFilter = 0x09;
constexpr std::uint8_t kEepromErase = 0x0B;
constexpr std::uint8_t kEepromRead = 0x0C;
constexpr std::uint8_t kPreUpload = 0x0D;

// The built-in algorithm's DSP addresses, slot by slot ("Range" has none).
constexpr std::array<int, VirtualPedal::kSlotCount> kBuiltInAddresses = {
    0x000B, 0x00E8, 0x0077, 0x0073, 0x0003, 0x00CC, 0x00DE, 0x00A0,
    0x00E9, -1,     0x000A, 0x006E, 0x00E7, 0x001B, 0x000C};

// Where an algorithm image keeps its address table, and which slot each of
// its 17 words feeds (-1: not a parameter).
constexpr std::size_t kImageTableOffset = 3;
// Words 0 to 8 feed slots 0 to 8 and words 12 to 16 feed slots 10 to 14. Slot 9 gets no address
// from an image, just as it has no built-in one.
constexpr std::array<int, 17> kImageWordSlot = {0,  1,  2,  3,  4,  5,  6,  7, 8,
                                                -1, -1, -1, 10, 11, 12, 13, 14};

// The default clock when none is given, in microseconds.
std::int64_t SteadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Turns a millisecond clock into microseconds: a reading of 5 ms gives 5000 us, so the resolution
// stays whole milliseconds.
Clock InMicroseconds(Clock nowMs) {
    return [nowMs = std::move(nowMs)] { return nowMs() * 1000; };
}

// High byte first: 01 2C at `at` gives 0x012C. The caller must ensure at + 1 is in range.
std::uint16_t Be16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Lets MessageLength tell whether a byte can start the next message.
bool IsCommandCode(std::uint8_t code) {
    switch (code) {
        case kParameterWrite:
        case kDeviceInformation:
        case kStoreSettings:
        case kAssign:
        case kOpenEffect:
        case kMidiChannel:
        case kFootswitch:
        case kTuningOrNoteFilter:
        case kEepromErase:
        case kEepromRead:
        case kPreUpload:
            return true;
        default:
            return false;
    }
}

}  // namespace

VirtualPedal::VirtualPedal() : VirtualPedal(Clock{}) {}

// The hooks send bootloader answers into the output queue, make Go switch back to the firmware,
// and make an injected unplug pull the plug. SetFirmwareVersion then writes the version record, so
// a read over the bootloader sees it from the start.
VirtualPedal::VirtualPedal(Clock nowMs)
    : nowUs_(nowMs ? InMicroseconds(std::move(nowMs)) : Clock(SteadyNowUs)),
      eeprom_(kEepromSize, 0xFF) {
    bootloader_ = std::make_unique<StmBootloader>(StmBootloader::Hooks{
        [this](const Bytes& bytes, std::int64_t delayUs) { QueueBootloaderAnswer(bytes, delayUs); },
        [this](std::uint32_t address) { LeaveBootloader(address); }, [this] { PullPlug(); }});
    // Only slots with a built-in address get one here; slot 9 keeps its initial value.
    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
        if (kBuiltInAddresses[slot] >= 0)
            slotAddresses_[slot] = static_cast<std::uint16_t>(kBuiltInAddresses[slot]);
    // Nothing assigned: five clear flags, every code 0xFFFF.
    std::fill(assignments_.begin() + 5, assignments_.end(), 0xFF);
    SetFirmwareVersion(firmwareVersion_);
}

VirtualPedal::~VirtualPedal() = default;

void VirtualPedal::SetClock(Clock nowMs) {
    nowUs_ = InMicroseconds(std::move(nowMs));
}

void VirtualPedal::SetClockUs(Clock nowUs) {
    nowUs_ = std::move(nowUs);
}

// One switch covers both wire pacing of replies and flash timing in the bootloader; turning it off
// restores zero flash timing. Chunks already queued keep their own paced flag.
void VirtualPedal::SetKeepsTime(bool on) {
    keepsTime_ = on;
    paced_ = on;
    bootloader_->SetFlashTiming(on ? StmBootloader::FlashTiming::Typical()
                                   : StmBootloader::FlashTiming{});
}

// Rounded up, so no write takes zero time. For example, at 11,520 bytes a second, 3 bytes take 261
// us (260.4 rounded up).
std::int64_t VirtualPedal::WireUs(std::size_t bytes) {
    const auto size = static_cast<std::int64_t>(bytes);
    return (size * 1000000 + kWireBytesPerSecond - 1) / kWireBytesPerSecond;
}

// ---- Output queue ------------------------------------------------------------

std::size_t VirtualPedal::Arrived(const Chunk& chunk, std::int64_t now) const {
    // Counts bytes arrived so far, including those already taken. An unpaced chunk arrives whole
    // at readyAt. A paced one trickles in at the wire rate, rounded down and capped at its size,
    // e.g. 1000 us after readyAt at 11,520 bytes a second, 11 bytes.
    if (now < chunk.readyAt) return 0;
    if (!chunk.paced) return chunk.data.size();
    const std::int64_t arrived = (now - chunk.readyAt) * kWireBytesPerSecond / 1000000;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(arrived, static_cast<std::int64_t>(chunk.data.size())));
}

// Empty answers and anything sent while unplugged are dropped. A gated chunk becomes readable only
// once it is at the front, that is once everything before it has been taken. When paced,
// wireFreeAt_ makes a reply start only after the previous one has fully left.
void VirtualPedal::QueueUs(Bytes bytes, std::int64_t delayUs, bool gated) {
    if (bytes.empty() || unplugged_) return;
    const std::int64_t now = NowUs();
    Chunk chunk;
    chunk.readyAt = now + std::max<std::int64_t>(delayUs, 0);
    chunk.paced = paced_;
    chunk.gated = gated;
    if (paced_) {
        // One wire: a reply cannot start before the previous one has left.
        chunk.readyAt = std::max(chunk.readyAt, wireFreeAt_);
        wireFreeAt_ = chunk.readyAt + WireUs(bytes.size());
    }
    chunk.data = std::move(bytes);
    output_.push_back(std::move(chunk));
}

// Advance first, so writes that have landed by now are taken in and their replies are queued.
// Readable bytes are counted in queue order, stopping at a gated chunk that is not at the front or
// at a chunk still arriving. This way a later byte is never readable before an earlier one.
std::size_t VirtualPedal::Pending() {
    Advance();
    const std::int64_t now = NowUs();
    std::size_t total = 0;
    for (std::size_t i = 0; i < output_.size(); ++i) {
        const Chunk& chunk = output_[i];
        if (chunk.gated && i > 0) break;
        const std::size_t arrived = Arrived(chunk, now);
        total += arrived - chunk.taken;
        if (arrived < chunk.data.size()) break;  // later bytes queue behind this one
    }
    return total;
}

// maxRead_ caps one read (0: no cap), and a null out discards the bytes. Because n never exceeds
// Pending, the loop stops before any byte that has not yet arrived, and it pops chunks as they are
// used up.
std::size_t VirtualPedal::Take(std::uint8_t* out, std::size_t max) {
    std::size_t n = std::min(max, Pending());
    if (maxRead_ > 0) n = std::min(n, maxRead_);
    std::size_t done = 0;
    while (done < n) {
        Chunk& chunk = output_.front();
        const std::size_t part = std::min(n - done, chunk.data.size() - chunk.taken);
        if (out) std::memcpy(out + done, chunk.data.data() + chunk.taken, part);
        chunk.taken += part;
        done += part;
        if (chunk.taken == chunk.data.size()) output_.pop_front();
    }
    return n;
}

Bytes VirtualPedal::TakeAll() {
    Bytes bytes(Pending());
    bytes.resize(Take(bytes.data(), bytes.size()));
    return bytes;
}

// The read cap is lifted for this one call, so every readable byte is dropped at once, and then
// restored.
void VirtualPedal::DropPending() {
    const std::size_t limit = std::exchange(maxRead_, 0);
    Take(nullptr, Pending());
    maxRead_ = limit;
}

// Returns 0 when something is readable. Otherwise it looks at the first unfinished chunk: the
// milliseconds until it is ready, rounded up (1500 us gives 2), or 1 while paced bytes are still
// arriving. Failing that, the time until the next inbound write lands, at least 1. It returns -1
// when nothing is coming.
std::int64_t VirtualPedal::MsUntilNextByte() {
    if (Pending() > 0) return 0;
    const std::int64_t now = NowUs();
    for (std::size_t i = 0; i < output_.size(); ++i) {
        const Chunk& chunk = output_[i];
        if (chunk.taken >= chunk.data.size()) continue;
        // A gated piece waits for the reads of the one before it, which are
        // readable already when it is its turn.
        if (chunk.readyAt > now) return (chunk.readyAt - now + 999) / 1000;
        // Paced bytes come one every 1000 / 11,520 ms.
        return 1;
    }
    // An answer may still come of what is on its way to the pedal.
    if (!inbound_.empty())
        return std::max<std::int64_t>((inbound_.front().arrivesAt - now + 999) / 1000, 1);
    // Nothing queued and nothing on its way in.
    return -1;
}

// Takes the sooner of the next inbound arrival and the first unfinished chunk's next event, never
// less than 1 us. Later chunks are ignored because they queue behind the first. For a paced chunk
// already arriving, the event is its next byte: with 11 bytes in at 11,520 bytes a second, readyAt
// + 1042 us.
std::int64_t VirtualPedal::UsUntilNextEvent() {
    if (Pending() > 0) return 0;
    const std::int64_t now = NowUs();
    std::int64_t next = -1;
    auto sooner = [&](std::int64_t at) {
        const std::int64_t in = std::max<std::int64_t>(at - now, 1);
        if (next < 0 || in < next) next = in;
    };
    if (!inbound_.empty()) sooner(inbound_.front().arrivesAt);
    for (const Chunk& chunk : output_) {
        if (chunk.taken >= chunk.data.size()) continue;
        if (chunk.readyAt > now || !chunk.paced) {
            sooner(chunk.readyAt);
        } else {
            // The byte after those that have come.
            const auto arrived = static_cast<std::int64_t>(Arrived(chunk, now));
            sooner(chunk.readyAt +
                   ((arrived + 1) * 1000000 + kWireBytesPerSecond - 1) / kWireBytesPerSecond);
        }
        break;
    }
    return next;
}

// True while bytes are queued but not yet readable, or writes are still on their way in; bytes
// already readable do not count.
bool VirtualPedal::HasUndelivered() {
    std::size_t queued = 0;
    const std::size_t pending = Pending();
    for (const Chunk& chunk : output_) queued += chunk.data.size() - chunk.taken;
    return queued > pending || !inbound_.empty();
}

// Bypasses Reply, so neither silent mode nor reply faults apply.
void VirtualPedal::Send(const Bytes& bytes) {
    Queue(bytes, 0);
}

void VirtualPedal::SendAfter(const Bytes& bytes, std::int64_t delayMs) {
    Queue(bytes, delayMs);
}

// ---- Replies and their faults ----------------------------------------------

ReplyFault& VirtualPedal::NextReplyFault() {
    if (replyFaults_.empty()) replyFaults_.emplace_back();
    return replyFaults_.front();
}

// Queued one-shot faults are used first, in order; when none are left, every reply gets a copy of
// the standing everyReply_ fault.
ReplyFault VirtualPedal::TakeReplyFault() {
    if (replyFaults_.empty()) return everyReply_;
    ReplyFault fault = std::move(replyFaults_.front());
    replyFaults_.pop_front();
    return fault;
}

// Each value becomes a decimal line ending in CR LF, unless valueText replaces the text of that
// index: values {3, 255} give "3\r\n255\r\n".
void VirtualPedal::ReplyLines(const std::vector<unsigned>& values) {
    ReplyFault fault = TakeReplyFault();
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto it = fault.valueText.find(i);
        text += it != fault.valueText.end() ? it->second : std::to_string(values[i]);
        text += "\r\n";
    }
    Reply(Bytes(text.begin(), text.end()), std::move(fault));
}

// The order of steps matters. Silent mode or swallow drops the reply. replace swaps the text,
// truncate shortens it, and prefix and suffix are added afterwards, so they survive truncation.
// The result is then cut at the sorted splitAfter positions; positions that are out of range,
// repeated or zero add no empty piece.
void VirtualPedal::Reply(Bytes text, ReplyFault fault) {
    if (silent_ || fault.swallow) return;
    if (fault.replace) text = *fault.replace;
    if (fault.truncate && *fault.truncate < text.size()) text.resize(*fault.truncate);
    Bytes whole = fault.prefix;
    whole.insert(whole.end(), text.begin(), text.end());
    whole.insert(whole.end(), fault.suffix.begin(), fault.suffix.end());

    std::size_t from = 0;
    std::int64_t delay = fault.delayMs;
    bool first = true;
    std::vector<std::size_t> cuts = fault.splitAfter;
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(whole.size());
    for (std::size_t cut : cuts) {
        cut = std::min(cut, whole.size());
        if (cut <= from) continue;
        // Each piece after the first comes splitGapMs later. With no gap, it is gated instead and
        // becomes readable once the one before is read. A 10-byte reply with splitAfter {4} and
        // gap 0 gives 4 bytes, then 6 gated bytes.
        Queue(Bytes(whole.begin() + static_cast<std::ptrdiff_t>(from),
                    whole.begin() + static_cast<std::ptrdiff_t>(cut)),
              delay, !first && fault.splitGapMs <= 0);
        from = cut;
        first = false;
        delay += fault.splitGapMs;
    }
}

// ---- DSP side ----------------------------------------------------------------

void VirtualPedal::Receive(const std::uint8_t* data, std::size_t size) {
    if (unplugged_) return;
    if (!keepsTime_) {
        TakeIn(data, size);
        return;
    }
    // One wire: this write starts once the one before it has gone over.
    Advance();
    const std::int64_t start = std::max(NowUs(), inboundFreeAt_);
    inboundFreeAt_ = start + WireUs(size);
    inbound_.push_back({Bytes(data, data + size), inboundFreeAt_});
}

// atUs_ is -1 except while a write is being taken in, so a nested call returns at once. Taking in
// stops if a write pulls the plug.
void VirtualPedal::Advance() {
    if (atUs_ >= 0) return;  // taking in a write already
    const std::int64_t now = nowUs_();
    while (!inbound_.empty() && inbound_.front().arrivesAt <= now && !unplugged_) {
        const Inbound write = std::move(inbound_.front());
        inbound_.pop_front();
        // What the write sets off counts from when it came, not from when
        // somebody looked.
        atUs_ = write.arrivesAt;
        TakeIn(write.data.data(), write.data.size());
        atUs_ = -1;
    }
}

// Every write is recorded in messages_. With bootOnSync_, a write of the lone byte 0x7F enters the
// bootloader and is then fed to it as its sync.
void VirtualPedal::TakeIn(const std::uint8_t* data, std::size_t size) {
    messages_.emplace_back(data, data + size);
    if (bootOnSync_ && !inBootloader_ && size == 1 && data[0] == StmBootloader::kSync)
        EnterBootloader();
    std::size_t i = 0;
    while (i < size && inBootloader_ && !unplugged_) bootloader_->Feed(data[i++]);
    // A Go in the middle of a write hands the rest to the firmware it started.
    if (i < size && !unplugged_) ReceiveDsp(data + i, size - i);
}

// Gives the full message length, code included, or 0 for an unknown code. For code 0x09: 09 05 03
// 01 is taken as 3 bytes, because 0x03 is a note code and 0x01 starts a command. A lone 09 gives
// 2, so more bytes are awaited.
std::size_t VirtualPedal::MessageLength(const Bytes& buffer, std::size_t at) const {
    const std::size_t rest = buffer.size() - at;
    switch (buffer[at]) {
        case kParameterWrite:
            return 7;
        case kDeviceInformation:
        case kOpenEffect:
        case kMidiChannel:
        case kPreUpload:
            return 2;
        case kStoreSettings:
            return 21;
        case kAssign:
            return 16;
        case kFootswitch:
            return 3;
        case kEepromErase:
        case kEepromRead:
            return 5;
        case kTuningOrNoteFilter: {
            // The tuning (2 bytes) and the note filter (3 bytes) share their
            // command code; only the length of the write tells them apart. With
            // more bytes behind, take the third byte as a note code only if it
            // is one and a command follows it.
            if (rest <= 3) return std::max<std::size_t>(rest, 2);
            const std::uint8_t third = buffer[at + 2];
            const bool noteCode = third <= 0x07 || third == 0xFF;
            return noteCode && IsCommandCode(buffer[at + 3]) ? 3 : 2;
        }
        default:
            return 0;
    }
}

// A partial message left by an earlier write is joined to this one only with stream framing and
// within kMessageCompletionMs. Otherwise it is recorded as unrecognised, and this write starts
// afresh.
void VirtualPedal::ReceiveDsp(const std::uint8_t* data, std::size_t size) {
    const std::int64_t now = NowMs();
    Bytes buffer;
    if (!partial_.empty()) {
        if (streamFraming_ && now - partialAt_ <= kMessageCompletionMs)
            buffer = partial_;
        else
            unrecognised_.push_back(partial_);
        partial_.clear();
    }
    buffer.insert(buffer.end(), data, data + size);

    std::size_t at = 0;
    while (at < buffer.size()) {
        if (uploadArmed_) {
            // The image announces its own length in bytes 1 and 2; until they
            // are in, at least three bytes are needed.
            auto target = [this] {
                // The target length is bytes 1 and 2 of the image, but at least 3: 00 01 00 means
                // 256 bytes in all. Bytes after the image's end are read as messages again.
                if (upload_.size() < 3) return std::size_t{3};
                return std::max<std::size_t>(Be16(upload_, 1), 3);
            };
            const std::size_t take = std::min(target() - upload_.size(), buffer.size() - at);
            upload_.insert(upload_.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at),
                           buffer.begin() + static_cast<std::ptrdiff_t>(at + take));
            at += take;
            if (upload_.size() >= target()) FinishUpload();
            continue;
        }
        const std::size_t length = MessageLength(buffer, at);
        const std::size_t rest = buffer.size() - at;
        const auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(at);
        if (length == 0) {
            // No way to find the next message boundary in what follows.
            unrecognised_.emplace_back(begin, buffer.end());
            break;
        }
        if (rest < length) {
            if (streamFraming_) {
                partial_.assign(begin, buffer.end());
                partialAt_ = now;
            } else {
                unrecognised_.emplace_back(begin, buffer.end());
            }
            break;
        }
        Bytes message(begin, begin + static_cast<std::ptrdiff_t>(length));
        at += length;
        // Each message is recorded before it is carried out.
        commands_.push_back(message);
        Execute(message);
    }
}

void VirtualPedal::Execute(const Bytes& m) {
    switch (m[0]) {
        case kParameterWrite: {
            // The address is in bytes 1 and 2 and the value in bytes 3 to 6. Every slot mapped to
            // that address takes the value.
            const std::uint16_t address = Be16(m, 1);
            const std::uint32_t value = Be32(m, 3);
            writes_[address] = value;
            for (std::size_t slot = 0; slot < kSlotCount; ++slot)
                if (slotAddresses_[slot] == address) slotValues_[slot] = value;
            return;
        }
        case kDeviceInformation: {
            // Only subcode 0 answers.
            if (m[1] != 0x00) return;
            const auto info = DeviceInformation();
            ReplyLines(std::vector<unsigned>(info.begin(), info.end()));
            return;
        }
        case kStoreSettings:
            // Five 32-bit values, high byte first, into slots 10 to 14.
            for (std::size_t i = 0; i < 5; ++i) slotValues_[10 + i] = Be32(m, 1 + 4 * i);
            ++storeCount_;
            return;
        case kAssign:
            // The 15 bytes after the code.
            std::copy(m.begin() + 1, m.end(), assignments_.begin());
            return;
        case kOpenEffect:
            ++openEffectCount_;
            return;
        case kMidiChannel:
            midiChannel_ = m[1];
            return;
        case kFootswitch:
            // E.g. bytes 01 01 give mode 3.
            footswitchMode_ = static_cast<std::uint8_t>(m[1] * 2 + m[2]);
            return;
        case kTuningOrNoteFilter:
            if (m.size() == 2)
                tuning_ = m[1];
            else
                noteFilter_ = {m[1], m[2]};
            return;
        case kEepromErase: {
            const std::uint16_t first = Be16(m, 1), last = Be16(m, 3);
            // The range is inclusive and wraps modulo kEepromSize. The 32-bit counter lets last =
            // 0xFFFF end the loop, and first > last erases nothing.
            for (std::uint32_t a = first; a <= last; ++a) eeprom_[a % kEepromSize] = 0xFF;
            return;
        }
        case kEepromRead: {
            const std::uint16_t first = Be16(m, 1), last = Be16(m, 3);
            std::vector<unsigned> values;
            for (std::uint32_t a = first; a <= last; ++a)
                values.push_back(eeprom_[a % kEepromSize]);
            // An empty range (first > last) gives no reply.
            if (!values.empty()) ReplyLines(values);
            return;
        }
        case kPreUpload:
            if (m[1] != 0x00) return;
            uploadArmed_ = true;
            upload_.clear();
            return;
        default:
            return;
    }
}

// The finished image is recorded both as a command and as lastUpload_. If it is long enough to
// hold the table (3 + 34 = 37 bytes), its addresses remap the slots; the slot values stay. The
// answer takes the next reply fault like any reply.
void VirtualPedal::FinishUpload() {
    uploadArmed_ = false;
    lastUpload_ = std::move(upload_);
    upload_.clear();
    ++uploadCount_;
    commands_.push_back(lastUpload_);
    // The running algorithm's parameters now live where its table says.
    if (lastUpload_.size() >= kImageTableOffset + 2 * kImageWordSlot.size()) {
        for (std::size_t word = 0; word < kImageWordSlot.size(); ++word)
            if (kImageWordSlot[word] >= 0)
                slotAddresses_[static_cast<std::size_t>(kImageWordSlot[word])] =
                    Be16(lastUpload_, kImageTableOffset + 2 * word);
    }
    const std::string answer = kUploadAnswer;
    Reply(Bytes(answer.begin(), answer.end()), TakeReplyFault());
}

// The last value written to the address, or none if it was never written.
std::optional<std::uint32_t> VirtualPedal::ParameterAt(std::uint16_t address) const {
    auto it = writes_.find(address);
    if (it == writes_.end()) return std::nullopt;
    return it->second;
}

// Layout: 0 firmware version, 1 and 2 algorithm version high byte first, 3 effect, 4 footswitch
// mode, 5 to 19 assignments, 20 tuning, then from 21 each slot's value as 4 bytes, high byte
// first.
std::array<std::uint8_t, VirtualPedal::kReplyValueCount> VirtualPedal::DeviceInformation() const {
    std::array<std::uint8_t, kReplyValueCount> v{};
    v[0] = firmwareVersion_;
    v[1] = static_cast<std::uint8_t>(algorithmVersion_ >> 8);
    v[2] = static_cast<std::uint8_t>(algorithmVersion_ & 0xFF);
    v[3] = effectNumber_;
    v[4] = footswitchMode_;
    std::copy(assignments_.begin(), assignments_.end(), v.begin() + 5);
    v[20] = tuning_;
    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
        for (std::size_t b = 0; b < 4; ++b)
            v[21 + 4 * slot + b] = static_cast<std::uint8_t>(slotValues_[slot] >> (24 - 8 * b));
    return v;
}

// LeaveBootloader reads byte 7 of this record back, so flashing a different record changes the
// version reported after Go.
void VirtualPedal::SetFirmwareVersion(std::uint8_t version) {
    firmwareVersion_ = version;
    // The record the upgrade writes: seven zero bytes, then the version.
    const std::size_t at = kVersionRecordAddress - StmBootloader::kFlashBase;
    std::fill_n(Flash().begin() + static_cast<std::ptrdiff_t>(at), 7, 0x00);
    Flash()[at + 7] = version;
}

// ---- Bootloader and plug -----------------------------------------------------

void VirtualPedal::EnterBootloader() {
    inBootloader_ = true;
    uploadArmed_ = false;
    upload_.clear();
    partial_.clear();
    bootloader_->Reset();
}

// bootPiecesFreeAt_ carries the piece timing from one call to the next. With 2-byte pieces 5 ms
// apart, read data that follows an ACK still comes 5 ms after it, even though it is a separate
// answer.
void VirtualPedal::QueueBootloaderAnswer(const Bytes& bytes, std::int64_t delayUs) {
    if (bootPieceBytes_ == 0) {
        QueueUs(bytes, delayUs);
        return;
    }
    // The bootloader sends an answer in parts (ACK, data, ACK); the bridge
    // cuts the stream, so a piece keeps its gap to the piece before it
    // whichever part that belonged to. Without a gap a piece is readable once
    // the one before it was read, as Reply cuts the DSP side's.
    const std::int64_t now = NowUs();
    std::int64_t at = std::max(now + std::max<std::int64_t>(delayUs, 0), bootPiecesFreeAt_);
    for (std::size_t from = 0; from < bytes.size(); from += bootPieceBytes_) {
        const std::size_t to = std::min(bytes.size(), from + bootPieceBytes_);
        QueueUs(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(to)),
                at - now, bootPieceGapMs_ <= 0);
        at += bootPieceGapMs_ * 1000;
    }
    bootPiecesFreeAt_ = at;
}

// The firmware version is read back from the version record in flash.
void VirtualPedal::LeaveBootloader(std::uint32_t /*address*/) {
    inBootloader_ = false;
    // The firmware learns its own version from the record written after it.
    firmwareVersion_ = Flash()[kVersionRecordAddress - StmBootloader::kFlashBase + 7];
}

// Clears both queues and the DSP's framing and upload state, and starts in the firmware.
// Bootloader memory and faults are left as they are.
void VirtualPedal::PlugIn() {
    unplugged_ = false;
    inBootloader_ = false;
    output_.clear();
    inbound_.clear();
    partial_.clear();
    // Powered up afresh, the DSP waits for no image an earlier pre-upload
    // message announced.
    uploadArmed_ = false;
    upload_.clear();
}

// A second pull does nothing. Everything queued in either direction is dropped, and onUnplug_ runs
// once for each pull.
void VirtualPedal::PullPlug() {
    if (unplugged_) return;
    unplugged_ = true;
    output_.clear();
    inbound_.clear();
    if (onUnplug_) onUnplug_();
}

}  // namespace sim

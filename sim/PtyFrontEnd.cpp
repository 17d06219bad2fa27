/*
 * Serves the simulated pedal, pedal_, as a command-line program on a pseudo-terminal.
 * ParsePtyOptions fills PtyOptions from argv, and the constructor hands those options to the pedal
 * once. After that, the caller's loop passes bytes read from the terminal to Received, writes what
 * Outbox returns and reports the count to Written, then sleeps as long as WaitUs says. Command
 * lines change the running pedal or report its state, each answered by one line of text.
 */
#include "sim/PtyFrontEnd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace sim {

void PrintPtyUsage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: quendle-pedal-sim [--bootloader] [--boot-on-sync] [--firmware-version N]\n"
        "                         [--corrupt-write ADDRESS] [--pieces N [--piece-gap MS]]\n"
        "                         [--silent] [--link PATH] [--paced | --timed] [--verbose]\n"
        "                         [--commands]\n"
        "Serves a virtual Quendle MK3 on a pseudo-terminal and prints its path.\n"
        "  --bootloader          start in the microcontroller's ROM bootloader\n"
        "  --boot-on-sync        a lone 0x7F resets the running pedal into the bootloader\n"
        "  --firmware-version N  firmware version the pedal reports (0..255)\n"
        "  --corrupt-write ADDRESS  the first write that programs ADDRESS (e.g. 0x08003905)\n"
        "                        stores a wrong byte there and still answers ACK\n"
        "  --pieces N            send every answer (effect side and bootloader) in pieces of\n"
        "                        N bytes\n"
        "  --piece-gap MS        ... MS milliseconds apart (as a busy bridge hands them over)\n"
        "  --silent              carry out requests but never answer them\n"
        "  --link PATH           also make PATH a symbolic link to the terminal\n"
        "  --paced               deliver replies at the wire rate (11,520 bytes/s)\n"
        "  --timed               keep the wire's time both ways (115,200 baud 8N1) and the\n"
        "                        microcontroller's time to erase and program its flash\n"
        "  --verbose             log every write received on standard error\n"
        "  --commands            take commands on standard input, one a line, each answered\n"
        "                        by one line: state, pieces N GAP, split N GAP, silent on|off,\n"
        "                        cut N, flash ADDRESS LENGTH, boot-fault STEP silent|byte HH\n"
        "SIGUSR1 resets the pedal into its bootloader; SIGTERM or SIGINT end it.\n");
}

namespace {

// A whole number in [min, max], the whole text in the given base (0: with a
// 0x prefix for hex); nothing otherwise.
std::optional<long long> WholeNumber(const char* text, int base, long long min, long long max) {
    char* end = nullptr;
    // Cleared first so that an ERANGE left by an earlier call is not taken for this one's
    // overflow.
    errno = 0;
    const long long number = std::strtoll(text, &end, base);
    // end == text rejects empty or non-numeric text, and *end != '\0' rejects trailing characters,
    // so "12ms" fails; base 0 reads "0x08003905" as hex and, as strtoll does, a leading 0 as
    // octal, so "010" is 8.
    if (errno != 0 || end == text || *end != '\0' || number < min || number > max)
        return std::nullopt;
    return number;
}

}  // namespace

// Stops at the first bad option with a message on stderr and false, leaving options partly filled;
// --help only sets help, and parsing goes on. A repeated option overrides the earlier one.
bool ParsePtyOptions(int argc, char** argv, PtyOptions& options, bool& help) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, so a value is never also read as an option;
        // at the end of argv it reports the missing value and gives null.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quendle-pedal-sim: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--bootloader") {
            options.bootloader = true;
        } else if (arg == "--boot-on-sync") {
            options.bootOnSync = true;
        } else if (arg == "--timed") {
            options.timed = true;
        } else if (arg == "--paced") {
            options.paced = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--commands") {
            options.commands = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--link") {
            const char* path = value("--link");
            if (!path) return false;
            options.link = path;
        } else if (arg == "--firmware-version") {
            const char* text = value("--firmware-version");
            if (!text) return false;
            const auto version = WholeNumber(text, 0, 0, 255);
            if (!version) {
                std::fprintf(stderr, "quendle-pedal-sim: firmware version must be 0..255, not %s\n",
                             text);
                return false;
            }
            options.firmwareVersion = static_cast<int>(*version);
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--pieces" || arg == "--piece-gap") {
            const char* text = value(arg.c_str());
            if (!text) return false;
            // --pieces 0 is refused here, though the pieces command takes 0.
            const auto number = WholeNumber(text, 10, 1, 60000);
            if (!number) {
                std::fprintf(stderr, "quendle-pedal-sim: %s needs a number 1..60000, not %s\n",
                             arg.c_str(), text);
                return false;
            }
            (arg == "--pieces" ? options.pieceBytes : options.pieceGapMs) =
                static_cast<int>(*number);
        } else if (arg == "--corrupt-write") {
            const char* text = value("--corrupt-write");
            if (!text) return false;
            // Only flash addresses 0x08000000..0x0801FFFF, written in hex with 0x or in decimal.
            const auto address = WholeNumber(text, 0, 0x08000000LL, 0x0801FFFFLL);
            if (!address) {
                std::fprintf(stderr,
                             "quendle-pedal-sim: --corrupt-write needs a flash address "
                             "0x08000000..0x0801FFFF, not %s\n",
                             text);
                return false;
            }
            options.corrupt = true;
            options.corruptAddress = static_cast<std::uint32_t>(*address);
        } else {
            // Any other word, a positional argument included, ends parsing.
            std::fprintf(stderr, "quendle-pedal-sim: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

PtyFrontEnd::PtyFrontEnd(const PtyOptions& options, Clock nowMs) {
    if (nowMs) pedal_.SetClock(std::move(nowMs));
    pedal_.SetStreamFraming(true);
    pedal_.SetWirePaced(options.paced);
    if (options.timed) pedal_.SetKeepsTime(true);
    pedal_.SetBootOnSync(options.bootOnSync);
    // A negative firmwareVersion leaves the pedal's version untouched.
    if (options.firmwareVersion >= 0)
        pedal_.SetFirmwareVersion(static_cast<std::uint8_t>(options.firmwareVersion));
    if (options.corrupt) pedal_.CorruptFlashWrite(options.corruptAddress);
    pedal_.SetSilent(options.silent);
    SetPieces(options.pieceBytes, options.pieceGapMs);
    // The bootloader is entered only after every other setting is in place.
    if (options.bootloader) pedal_.EnterBootloader();
}

void PtyFrontEnd::SetPieces(int bytes, int gapMs) {
    ReplyFault pieces;
    // Far more cuts than any answer of the effect side has bytes.
    if (bytes > 0) {
        // bytes 16 gives cuts after 16, 32, ... 69,984, each gapMs apart; bytes 0 or less leaves
        // the fault empty, so answers go out whole.
        for (std::size_t at = static_cast<std::size_t>(bytes); at < 70000;
             at += static_cast<std::size_t>(bytes))
            pieces.splitAfter.push_back(at);
        pieces.splitGapMs = gapMs;
    }
    pedal_.SetEveryReplyFault(std::move(pieces));
    // The bridge does not know which side of the pedal is talking.
    pedal_.SetBootloaderPieces(static_cast<std::size_t>(bytes), gapMs);
}

void PtyFrontEnd::Received(const std::uint8_t* data, std::size_t size) {
    received_ += size;
    pedal_.Receive(data, size);
}

std::string PtyFrontEnd::Command(const std::string& line) {
    // Words are split on spaces, tabs and CR, with a run of them counting as one, so "pieces  8
    // 20\r" gives pieces, 8 and 20; a blank line gives no words and ends as an unknown command.
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string::npos) break;
        // find_first_of gives npos for the last word; min turns that into the line's end.
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    // Decimal from 0 to max; a word index past the end gives nothing, so a missing argument fails
    // like a bad one.
    auto number = [&](std::size_t i, long long max) {
        return i < words.size() ? WholeNumber(words[i].c_str(), 10, 0, max) : std::nullopt;
    };
    const std::string name = words.empty() ? std::string() : words[0];
    // The answer lists each assignment byte as two upper-case hex digits run together, then each
    // slot's value in hex without padding, a space before each.
    if (name == "state" && words.size() == 1) {
        std::string text = "state received " + std::to_string(received_) + " footswitch " +
                           std::to_string(pedal_.FootswitchMode()) + " tuning " +
                           std::to_string(pedal_.Tuning()) + " assignments ";
        char hex[16];
        for (std::uint8_t b : pedal_.Assignments()) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            text += hex;
        }
        text += " values";
        for (std::size_t s = 0; s < VirtualPedal::kSlotCount; ++s) {
            std::snprintf(hex, sizeof hex, " %X", static_cast<unsigned>(pedal_.SlotValue(s)));
            text += hex;
        }
        return text;
    }
    if (name == "pieces" && words.size() == 3) {
        const auto bytes = number(1, 60000), gap = number(2, 60000);
        // 0 is allowed and leaves the effect side's fault empty through SetPieces.
        if (!bytes || !gap) return "error pieces needs two numbers 0..60000";
        SetPieces(static_cast<int>(*bytes), static_cast<int>(*gap));
        return "ok";
    }
    if (name == "silent" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
        pedal_.SetSilent(words[1] == "on");
        return "ok";
    }
    if (name == "split" && words.size() == 3) {
        const auto bytes = number(1, 60000), gap = number(2, 60000);
        if (!bytes || !gap || *bytes == 0) return "error split needs two numbers 1..60000";
        // Unlike pieces, this sets only the next reply's fault, with a single cut; 0 bytes is
        // refused.
        ReplyFault& fault = pedal_.NextReplyFault();
        fault.splitAfter = {static_cast<std::size_t>(*bytes)};
        fault.splitGapMs = *gap;
        return "ok";
    }
    if (name == "cut" && words.size() == 2) {
        const auto bytes = number(1, 60000);
        if (!bytes) return "error cut needs a number 0..60000";
        pedal_.TruncateNextReply(static_cast<std::size_t>(*bytes));
        return "ok";
    }
    if (name == "flash" && words.size() == 3) {
        // The address may be hex with 0x, and the length may reach the flash size; the sum check
        // keeps the range inside, so the last byte with length 2 is refused, and length 0 answers
        // "flash " alone.
        const auto address = WholeNumber(words[1].c_str(), 0, StmBootloader::kFlashBase,
                                         StmBootloader::kFlashBase + StmBootloader::kFlashSize - 1);
        const auto size = number(2, StmBootloader::kFlashSize);
        if (!address || !size ||
            *address - StmBootloader::kFlashBase + *size > StmBootloader::kFlashSize)
            return "error flash needs an address and a length inside the flash";
        const Bytes& flash = pedal_.Flash();
        std::string text = "flash ";
        // Two hex characters per byte, reserved up front since a length may reach the whole flash.
        text.reserve(text.size() + 2 * static_cast<std::size_t>(*size));
        char hex[4];
        const auto from = static_cast<std::size_t>(*address - StmBootloader::kFlashBase);
        for (std::size_t i = from; i < from + static_cast<std::size_t>(*size); ++i) {
            std::snprintf(hex, sizeof hex, "%02X", flash[i]);
            text += hex;
        }
        return text;
    }
    // STEP silent makes that bootloader step give no answer; STEP byte HH makes it answer HH, read
    // as hex 0..255. Three words other than silent, or four without byte, are errors.
    if (name == "boot-fault" && (words.size() == 3 || words.size() == 4)) {
        const auto step = number(1, 1000000);
        if (!step) return "error boot-fault needs a step 0..1000000";
        if (words.size() == 3 && words[2] == "silent") {
            pedal_.FailBootloaderStep(static_cast<std::size_t>(*step), {BootFault::NoAnswer});
            return "ok";
        }
        const auto byte =
            words.size() == 4 ? WholeNumber(words[3].c_str(), 16, 0, 255) : std::nullopt;
        if (words[2] != "byte" || !byte) return "error boot-fault needs silent or byte HH";
        pedal_.FailBootloaderStep(static_cast<std::size_t>(*step),
                                  {BootFault::WrongByte, static_cast<std::uint8_t>(*byte)});
        return "ok";
    }
    // The unknown line is echoed at most 80 characters long.
    return "error unknown command: " + line.substr(0, 80);
}

const Bytes& PtyFrontEnd::Outbox() {
    // Drains what the pedal has ready and keeps it after the bytes not yet written; the reference
    // stays valid until outbox_ next changes.
    const Bytes ready = pedal_.TakeAll();
    outbox_.insert(outbox_.end(), ready.begin(), ready.end());
    return outbox_;
}

void PtyFrontEnd::Written(std::size_t n) {
    // n is clamped to the outbox's size, so reporting more than was taken empties it without
    // running past its end.
    outbox_.erase(outbox_.begin(),
                  outbox_.begin() + static_cast<std::ptrdiff_t>(std::min(n, outbox_.size())));
}

std::int64_t PtyFrontEnd::WaitUs() {
    constexpr std::int64_t kIdleUs = 200000;
    // Without the wire's time, a millisecond is close enough for bytes that
    // become due later.
    if (!pedal_.KeepsTime()) return pedal_.HasUndelivered() ? 1000 : kIdleUs;
    const std::int64_t next = pedal_.UsUntilNextEvent();
    // A negative value means no event is pending; otherwise the wait is capped, so 5,000 stays
    // 5,000 and 300,000 becomes 200,000.
    return next < 0 ? kIdleUs : std::min(next, kIdleUs);
}

}  // namespace sim

/*
 * Service tools of the debug console. The EEPROM buttons read a decimal range from the two address
 * boxes into the shared start and end globals, log the message's lines, then send it over the
 * session's pedal link; a read also collects the pedal's answer into ReplyValues and logs it. Send
 * writes one raw parameter from two hexadecimal boxes. The note picker maps its index to a
 * semitone offset from A2, which ShowNoteFrequency turns into a logged frequency.
 */
#include "ui/ConsoleTools.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

#include "device/Communication.h"
#include "device/DriverCalls.h"
#include "device/EepromRead.h"
#include "device/PedalLink.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Time.h"
#include "session/PedalSession.h"
#include "ui/ConsoleWindow.h"

// Written only by ReadEepromRange, and only after the range passed its check.
std::uint16_t EepromEndAddress = 0;
// Stays 0 (A2, 110 Hz) until onNotePicked runs.
double NoteSemitoneOffset = 0;

namespace {

// The low 16 bits of the box's decimal number; anything else ends the command
// with the conversion error before a byte is sent.
std::uint16_t AddressFromBox(const QLineEdit* box) {
    bool ok = false;
    // Base 10 only: "0x10" fails, while "65537" converts and keeps its low 16 bits, giving 1.
    const int value = box->text().toInt(&ok, 10);
    if (!ok) throw platform::ConversionError(box->text());
    return static_cast<std::uint16_t>(value);
}

// Reads both address boxes into EepromStartAddress and EepromEndAddress.
// False when the range is upside down (the user has been told).
bool ReadEepromRange() {
    const std::uint16_t start = AddressFromBox(consoleWindow->startAddressEdit);
    const std::uint16_t end = AddressFromBox(consoleWindow->endAddressEdit);
    // Equal addresses pass and make a one-address range.
    if (start > end) {
        platform::ShowMessage(
            QStringLiteral(
                "The start address (%1) is above the end address (%2); nothing was sent.")
                .arg(start)
                .arg(end));
        return false;
    }
    EepromStartAddress = start;
    EepromEndAddress = end;
    return true;
}

bool IsHexDigits(const QString& text, int count) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    // The size check does the work when the text is empty, since the pattern matches empty text.
    return text.size() == count && hex.match(text).hasMatch();
}

}  // namespace

QStringList NoteNames() {
    static const char* const kScale[] = {"A",  "A#", "B", "C",  "C#", "D",
                                         "D#", "E",  "F", "F#", "G",  "G#"};
    QStringList names;
    int octave = 1;
    // Index 0 is A1, index 12 is A2 and index 47 is G#5.
    for (int i = 0; i < 48; ++i) {
        const char* name = kScale[i % 12];
        // At i = 3 this gives "C2", and at i = 15 it gives "C3".
        if (i > 0 && i % 12 == 3) ++octave;  // the octave number changes at C
        names << QString::fromLatin1(name) + QString::number(octave);
    }
    return names;
}

void FillNotePicker() {
    consoleWindow->notePicker->clear();
    consoleWindow->notePicker->addItems(NoteNames());
    consoleWindow->notePicker->setCurrentIndex(0);
}

double NoteFrequency(double semitoneOffset) {
    // Index 19 (E3) has offset 7, giving 110 * 2^(7/12) ≈ 164.81 Hz; index 0 has offset -12,
    // giving 55 Hz.
    return 110.0 * std::pow(2.0, semitoneOffset / 12.0);
}

QString FormatFrequency(double hz, const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(hz, 'f', 2);
}

void ShowNoteFrequency() {
    ConsolePrint(QStringLiteral("Note frequency: ") +
                 FormatFrequency(NoteFrequency(NoteSemitoneOffset)));
}

void ConsoleWindow::onEraseEepromClicked() {
    // The busy check comes first, so a busy link leaves the boxes unread and the globals
    // unchanged.
    if (session_.link().RefuseIfBusy() || !ReadEepromRange()) return;
    const PedalMessage message = msg::EepromErase(EepromStartAddress, EepromEndAddress);
    for (const QString& line : message.log) ConsolePrint(line);
    if (!session_.link().Send(message, true)) return;
    // The wait follows only a send that succeeded.
    platform::SleepMs(100);
}

void ConsoleWindow::onReadEepromClicked() {
    PedalLink& link = session_.link();
    if (link.RefuseIfBusy()) {
        ConsolePrint(QStringLiteral("EEPROM read not started: ") + link.BusyWith() +
                     QStringLiteral(" is waiting for the pedal"));
        return;
    }
    if (!ReadEepromRange()) return;
    const PedalMessage message = msg::EepromRead(EepromStartAddress, EepromEndAddress);
    for (const QString& line : message.log) ConsolePrint(line);

    // Computed as int, so the full range 0..65535 gives 65536, and the default 0..16383 gives
    // 16384.
    const int count = EepromEndAddress - EepromStartAddress + 1;
    const ExchangeResult result = EepromReadExchange(link, EepromStartAddress, EepromEndAddress);
    if (!result.whole()) {
        // An exchange can end without a whole answer and still have no problem text; then nothing
        // is shown.
        if (!result.problem.isEmpty()) platform::ShowMessage(result.problem);
        return;
    }
    // Checked as every answer of values is: lines that are not values
    // (the pedal's "ERR") list nothing.
    QString problem;
    // The answer has to hold exactly count values, or the read stops with the problem shown.
    const auto values = ValuesOfAnswer(result.answer, static_cast<std::size_t>(count), problem);
    if (!values) {
        platform::ShowMessage(problem);
        return;
    }
    ReplyValues = *values;
    // EepromReadActive stays set only while LogReplyValues runs.
    const ScopedFlag numbered(EepromReadActive);
    LogReplyValues(values->size());
}

void ConsoleWindow::onSendClicked() {
    const QString address = addressEdit->text();
    const QString data = dataEdit->text();
    // The message is a fixed 7 bytes; shorter or non-hex text would send
    // whatever an earlier message left in the buffer.
    if (!IsHexDigits(address, 4) || !IsHexDigits(data, 8)) {
        platform::ShowMessage(
            QStringLiteral("Send needs 4 hexadecimal digits in the address box and 8 in the "
                           "data box (for example 0010 and 0000007F); nothing was sent."));
        return;
    }
    const PedalMessage message = msg::RawParameterWrite(address, data);
    for (const QString& line : message.log) ConsolePrint(line);
    session_.link().Send(message);
}

void ConsoleWindow::onNotePicked() {
    // Index 12 (A2) gives 0, and index 0 (A1) gives -12.
    NoteSemitoneOffset = notePicker->currentIndex() - 12;
}

void ConsoleWindow::onNoteFrequencyClicked() {
    ShowNoteFrequency();
}

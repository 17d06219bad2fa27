#include "device/EepromRead.h"

#include "device/PedalMessages.h"

ExchangeResult EepromReadExchange(PedalLink& link, std::uint16_t start, std::uint16_t end) {
    const int count = end - start + 1;
    Exchange read;
    read.what = QStringLiteral("the EEPROM read");
    read.message = msg::EepromRead(start, end);
    read.answer = AnswerShape::LinesOf(count);
    read.purgeTransmitFirst = true;
    read.pauseBeforeReadMs = 200;
    // The pedal reads its EEPROM before it answers, and the answer takes its
    // time on the wire: up to five bytes a value at 11,520 bytes/s.
    read.firstByteTimeoutMs = kAnswerTimeoutMs + count * 5 * 1000 / 11520;
    return link.Run(read);
}

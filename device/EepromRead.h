#pragma once
// The EEPROM read of the console's service tools as an exchange of its own,
// so that the console and the link bench run the same one.

#include <cstdint>

#include "device/PedalLink.h"

// Sends the EEPROM read request for [start, end] (the transmit side purged
// first), gives the pedal the 200 ms it has always had before its answer is
// read, and reads the answer until all end - start + 1 values have come,
// however long the wire takes for them (up to five bytes a value at 11,520
// bytes/s). Nothing else waits: the answer is read as it arrives.
ExchangeResult EepromReadExchange(PedalLink& link, std::uint16_t start, std::uint16_t end);

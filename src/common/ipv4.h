// Dotted IPv4 text and 32-bit addresses. A 32-bit address value holds the
// first octet in its most significant byte on every machine; a socket
// address value (in_addr_t) is in network byte order.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for the longest dotted text and its terminator.
constexpr size_t kIPv4TextSize = 16;

// Strict dotted quad: a leading digit, then only digits and exactly three
// dots; each number is taken modulo 256, an empty one counts as 0.
// 0 on failure.
uint32_t ParseIPv4(const char* text);

// Lenient: four decimal numbers (modulo 256), each of the first three
// directly followed by '.'; whatever follows the fourth is ignored.
// 0 on failure.
uint32_t ParseIPv4Loose(const char* text);

// Dotted text without leading zeros into `buffer` (kIPv4TextSize bytes);
// returns the buffer, NULL for a NULL buffer.
char* FormatIPv4(uint32_t address, char* buffer);

// Dotted text of a socket address value into `buffer` (kIPv4TextSize
// bytes); returns the value.
uint32_t FormatInAddr(uint32_t networkOrderAddress, char* buffer);

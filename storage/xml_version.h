#pragma once
// The Version attribute of the program's XML documents (application files, the snippet cache):
// a 32-bit number in hexadecimal, as "%0#10x" writes it and "%x" reads it.

#include <cstdint>
#include <string>

// "0x" and eight digits; 0 alone is ten zeros, as "%#x" never prefixes a zero.
std::string XmlVersionText(uint32_t version);

// Blanks, an optional "0x", hexadecimal digits, then anything. False when no digit comes, the
// value does not fit 32 bits, or it is negative.
bool ParseXmlVersion(const std::string& text, uint32_t& version);

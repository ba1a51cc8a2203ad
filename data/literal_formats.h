#pragma once
// Literal and fetched-value texts that the JDBC and ODBC data-source kinds write the same way:
// the DBMS-name test, the escape forms of date/time/timestamp literals, and the formatters of
// fetched date/time/timestamp texts.

#include <cstdint>

#include "foundation/text.h"

// The DBMS-name test: the start of the name equals the text over the shorter of the two lengths
// (ASCII case ignored); an empty name never matches.
bool DbmsNameStartsWith(const CText& dbmsName, const char* text, uint32_t length);

// The escape forms of date, time and timestamp literals: the value, read with the input format,
// is rewritten with the pattern; nothing when the value or the format is empty.
inline constexpr const char kDateEscapeFormat[] = "{ d '%Y-%m-%d' }";
inline constexpr const char kTimeEscapeFormat[] = "{ t '%H:%M:%S' }";
inline constexpr const char kTimestampEscapeFormat[] = "{ ts '%Y-%m-%d %H:%M:%S' }";
void FormatEscapeLiteral(CText* value, const CText* inputFormat, const char* pattern);

// The fetched-value formatters of a DATE ("%d-%d-%d"), TIME ("%d:%d:%d.%d") or TIMESTAMP
// ("%d-%d-%d %d:%d:%d.%d") text: the buffer's text is replaced by the value formatted with
// `format` (an empty format takes the kind's default). Years the C library cannot carry (before
// 1901, or from 2036 on) go through the locale picture formatter. The answer is the new length
// with its terminator; the buffer is never written past `size`.
uint32_t FormatDateText(char* buffer, uint32_t size, const CText& format);
uint32_t FormatTimeText(char* buffer, uint32_t size, const CText& format);
uint32_t FormatTimestampText(char* buffer, uint32_t size, const CText& format);

// Formats a date, time or timestamp text in the form the formatter reads ("y-m-d",
// "h:m:s.f", "y-m-d h:m:s.f") in a work buffer, then copies what fits into the caller's buffer
// (terminated). The answer is the copied length with its terminator; 0 without room.
uint32_t FormatThroughText(const char* text, uint32_t (*formatter)(char*, uint32_t, const CText&),
                           char* buffer, uint32_t size, const CText& format);

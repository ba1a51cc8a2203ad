#pragma once
// Byte streams of the engine and the objects that write themselves to them.
//
// A stream is used by one thread at a time.

#include <cstdint>

// Abstract byte stream; the engine implements the real ones.
class TStream {
public:
    virtual ~TStream() = default;

    // Non-zero when the stream can be read or written.
    virtual int32_t IsReady() = 0;
    // Writes up to `count` bytes; returns the bytes written.
    virtual uint32_t WriteBytes(const void* source, uint32_t count) = 0;
    // Reads up to `count` bytes; returns the bytes read (fewer at the end of the data).
    virtual uint32_t ReadBytes(void* destination, uint32_t count) = 0;

    // Four bytes, least significant first; false when the stream takes fewer.
    bool WriteUInt32(uint32_t value);
    // Four bytes, least significant first; false (and `value` untouched) when fewer arrive.
    bool ReadUInt32(uint32_t& value);
};

// An object that writes itself to a stream and reads itself back.
class TStreamable {
public:
    virtual ~TStreamable() = default;

    // False when the stream is not ready or takes fewer bytes than the object needs.
    virtual bool Write(TStream* stream) const = 0;
    // False when the stream is not ready or the data is short or corrupt.
    virtual bool Read(TStream* stream) = 0;
    virtual const char* GetClassName() const = 0;
};

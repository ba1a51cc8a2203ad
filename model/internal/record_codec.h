#pragma once
// The stored form of the fixed-size records that array chunks hold, read and written field by
// field. A record's layout is one function template that names its fields in stored order, so
// that reading and writing cannot drift apart:
//
//     template <class Codec, class Record>
//     void SortColumnFields(Codec& codec, Record& record) {
//         codec.Field(record.columnName);
//         ...
//         codec.BigEndian(record.ascending);
//     }
//
// It runs with a TRecordEncoder over a const record or with a TRecordDecoder over a record.
// Character and byte fields are stored as they stand; words through the byte-order pairs.
// Stateless apart from the position: thread-safe as long as each codec stays on one thread.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/byte_order.h"

// Writes a record's fields one after the other from the first byte of `stored`, which must hold
// the record's size.
class TRecordEncoder {
public:
    explicit TRecordEncoder(uint8_t* stored) : start_(stored), at_(stored) {}

    size_t Written() const { return size_t(at_ - start_); }

    template <size_t N>
    void Field(const char (&field)[N]) {
        Put(field, N);
    }
    template <size_t N>
    void Field(const uint8_t (&field)[N]) {
        Put(field, N);
    }
    // The text up to its NUL, the rest of the field zero-filled.
    template <size_t N>
    void Text(const char (&field)[N]) {
        const size_t count = strnlen(field, N);
        std::memcpy(at_, field, count);
        std::memset(at_ + count, 0, N - count);
        at_ += N;
    }
    template <class Word>
    void BigEndian(Word word) {
        static_assert(sizeof(Word) == 4);
        PutBigEndian32(at_, uint32_t(word));
        at_ += 4;
    }
    template <class Word>
    void LittleEndian(Word word) {
        static_assert(sizeof(Word) == 4);
        PutLittleEndian32(at_, uint32_t(word));
        at_ += 4;
    }

private:
    void Put(const void* bytes, size_t count) {
        std::memcpy(at_, bytes, count);
        at_ += count;
    }

    uint8_t* start_;
    uint8_t* at_;
};

// Reads a record's fields one after the other from the first byte of `stored`, which must hold
// the record's size.
class TRecordDecoder {
public:
    explicit TRecordDecoder(const uint8_t* stored) : start_(stored), at_(stored) {}

    size_t Read() const { return size_t(at_ - start_); }

    template <size_t N>
    void Field(char (&field)[N]) {
        Get(field, N);
    }
    template <size_t N>
    void Field(uint8_t (&field)[N]) {
        Get(field, N);
    }
    // Read as stored: the readers end each text inside its field afterwards.
    template <size_t N>
    void Text(char (&field)[N]) {
        Get(field, N);
    }
    template <class Word>
    void BigEndian(Word& word) {
        static_assert(sizeof(Word) == 4);
        word = Word(GetBigEndian32(at_));
        at_ += 4;
    }
    template <class Word>
    void LittleEndian(Word& word) {
        static_assert(sizeof(Word) == 4);
        word = Word(GetLittleEndian32(at_));
        at_ += 4;
    }

private:
    void Get(void* bytes, size_t count) {
        std::memcpy(bytes, at_, count);
        at_ += count;
    }

    const uint8_t* start_;
    const uint8_t* at_;
};

// The join as the Search action and the Search Builder's list page write it: the code
// big-endian, the self-join word least significant byte first, so that the 646 bytes stored
// (two short of the record) still hold the flag.
template <class Codec, class Record>
void WrittenJoinFields(Codec& codec, Record& join) {
    codec.Field(join.firstColumn);
    codec.Field(join.firstTable);
    codec.Field(join.secondColumn);
    codec.Field(join.secondTable);
    codec.BigEndian(join.joinType);
    codec.Field(join.extraText);
    codec.LittleEndian(join.selfJoin);
}

// The bytes a written join item keeps of its record.
constexpr uint32_t kWrittenJoinSize = 646;

// Encodes the record at `item` into `stored` (sizeof(Record) bytes):
// EncodeRecord<TSortColumnInfoRec>(item, stored, SortColumnFields).
template <class Record>
void EncodeRecord(const void* item, uint8_t* stored,
                  void (*layout)(TRecordEncoder&, const Record&)) {
    TRecordEncoder encoder(stored);
    layout(encoder, *static_cast<const Record*>(item));
    assert(encoder.Written() == sizeof(Record));
}

// Decodes `stored` (sizeof(Record) bytes) into the record at `item`.
template <class Record>
void DecodeRecord(const uint8_t* stored, void* item, void (*layout)(TRecordDecoder&, Record&)) {
    TRecordDecoder decoder(stored);
    layout(decoder, *static_cast<Record*>(item));
    assert(decoder.Read() == sizeof(Record));
}

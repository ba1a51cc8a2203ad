#pragma once
// An output string stream whose text lives in one contiguous heap block that grows by a fixed
// 32,768 bytes at a time (never by doubling), so that a whole document can be serialised into it
// and handed in one piece to a single write or to a cipher.
//
// Seeking, reading back and putting back behave as for std::stringbuf, bounded by the highest
// position ever written (the "seek high" mark): writing abc, seeking to 1 and writing X leaves
// aXc.
//
// Not thread-safe: one stream is used by one thread at a time.

#include <cstddef>
#include <ios>
#include <ostream>
#include <streambuf>
#include <string>

class big_stringbuf : public std::streambuf {
public:
    static constexpr size_t kGrowthStep = 32768;

    explicit big_stringbuf(std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out);
    big_stringbuf(const big_stringbuf&) = delete;
    big_stringbuf& operator=(const big_stringbuf&) = delete;
    ~big_stringbuf() override;

    // The text from the start of the block to the higher of the put position and seek high.
    std::string str() const;
    // The current size of the block (0 before the first growth).
    size_t capacity() const { return blockSize_; }

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    int_type pbackfail(int_type c) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    // Moves the seek high mark up to the put position.
    void RaiseHigh();
    char* High() const;
    // Repositions the put area at the offset within a block of the current size.
    void SetPut(size_t offset);

    char* block_ = nullptr;
    size_t blockSize_ = 0;
    char* seekHigh_ = nullptr;
    size_t growthStep_ = kGrowthStep;
    bool allocated_ = false;
    bool constant_ = false;
    bool noRead_ = false;
    bool noWrite_ = false;
};

class big_ostringstream : public std::ostream {
public:
    big_ostringstream();
    big_ostringstream(const big_ostringstream&) = delete;
    big_ostringstream& operator=(const big_ostringstream&) = delete;
    ~big_ostringstream() override;

    std::string str() const { return buffer_.str(); }
    big_stringbuf* rdbuf() { return &buffer_; }

private:
    big_stringbuf buffer_;
};

/*
 * Keeps written text in a single heap block on which the put and get areas are both laid.
 * Characters go straight into the put area until it is full; overflow then enlarges the block and
 * rebuilds both areas from saved offsets. Since plain writes move only the put pointer, the seek
 * high mark lags behind, and it has to be raised before a seek or a read relies on it. The get
 * area is likewise extended only when underflow or a seek asks for it.
 */
#include "storage/big_stringbuf.h"

#include <cstdlib>
#include <cstring>

big_stringbuf::big_stringbuf(std::ios_base::openmode mode)
    : noRead_((mode & std::ios_base::in) == 0), noWrite_((mode & std::ios_base::out) == 0) {
    // Without an output side the buffer is a constant one: it never takes a character.
    constant_ = noWrite_;
}

big_stringbuf::~big_stringbuf() {
    if (allocated_)
        std::free(block_);
}

// The mark may be behind the put position after plain writes, or ahead of it after a seek back;
// the higher one ends the text. Null means nothing was ever written.
char* big_stringbuf::High() const {
    char* put = pptr();
    if (seekHigh_ == nullptr || (put != nullptr && put > seekHigh_))
        return put;
    return seekHigh_;
}

// Must run before the put pointer is moved back. After writing abc and seeking to 1, only the mark
// at 3 still tells that c belongs to the text.
void big_stringbuf::RaiseHigh() {
    if (pptr() != nullptr && (seekHigh_ == nullptr || pptr() > seekHigh_))
        seekHigh_ = pptr();
}

std::string big_stringbuf::str() const {
    const char* high = High();
    if (block_ == nullptr || high == nullptr)
        return std::string();
    return std::string(block_, size_t(high - block_));
}

void big_stringbuf::SetPut(size_t offset) {
    setp(block_, block_ + blockSize_);
    // pbump takes an int: large offsets go in steps.
    while (offset > 0) {
        // An offset of 2,500,000,000 goes as two steps of 1,073,741,824 and one of 352,516,352.
        const size_t step = offset > size_t(1) << 30 ? size_t(1) << 30 : offset;
        pbump(int(step));
        offset -= step;
    }
}

big_stringbuf::int_type big_stringbuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (pptr() != nullptr && pptr() < epptr()) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    if (constant_)
        return traits_type::eof();

    // Positions are kept as offsets because the block may move, which leaves the old pointers
    // dangling.
    const size_t putOffset = pptr() != nullptr ? size_t(pptr() - block_) : 0;
    const size_t highOffset = High() != nullptr ? size_t(High() - block_) : 0;
    const size_t getOffset = gptr() != nullptr ? size_t(gptr() - block_) : 0;
    const size_t newSize = blockSize_ + growthStep_;
    // A block of our own grows in place where the allocator can: large blocks are remapped
    // rather than copied, which keeps the fixed steps from costing the square of the size.
    char* grown = nullptr;
    if (allocated_) {
        grown = static_cast<char*>(std::realloc(block_, newSize));
        // A failed realloc leaves the old block valid, so the text so far survives and only this
        // character is refused.
        if (grown == nullptr)
            return traits_type::eof();
    } else {
        grown = static_cast<char*>(std::malloc(newSize));
        if (grown == nullptr)
            return traits_type::eof();
        if (block_ != nullptr && highOffset > 0)
            std::memcpy(grown, block_, highOffset);
    }
    block_ = grown;
    blockSize_ = newSize;
    allocated_ = true;
    seekHigh_ = block_ + highOffset;
    SetPut(putOffset);
    if (!noRead_)
        setg(block_, block_ + getOffset, block_ + highOffset);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

big_stringbuf::int_type big_stringbuf::underflow() {
    if (noRead_ || block_ == nullptr)
        return traits_type::eof();
    // After abc is written, the mark goes to 3 and the get area is stretched to it, keeping the
    // read position.
    RaiseHigh();
    // Whatever was written since the get area was last set becomes readable.
    setg(eback() != nullptr ? eback() : block_, gptr() != nullptr ? gptr() : block_, seekHigh_);
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    return traits_type::eof();
}

big_stringbuf::int_type big_stringbuf::pbackfail(int_type c) {
    if (noRead_ || gptr() == nullptr || gptr() <= eback())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        gbump(-1);
        return traits_type::not_eof(c);
    }
    if (traits_type::eq(traits_type::to_char_type(c), gptr()[-1])) {
        gbump(-1);
        return c;
    }
    // Putting back a different character overwrites the block itself, so it also changes what
    // str() returns; a buffer without an output side refuses it.
    if (constant_)
        return traits_type::eof();
    gbump(-1);
    *gptr() = traits_type::to_char_type(c);
    return c;
}

big_stringbuf::pos_type big_stringbuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                               std::ios_base::openmode which) {
    const pos_type failed = pos_type(off_type(-1));
    const bool moveIn = (which & std::ios_base::in) != 0 && !noRead_;
    const bool moveOut = (which & std::ios_base::out) != 0 && !noWrite_;
    if (!moveIn && !moveOut)
        return failed;
    // From the current position only one side can be moved at a time.
    if (moveIn && moveOut && direction == std::ios_base::cur)
        return failed;
    RaiseHigh();
    const off_type high = seekHigh_ != nullptr ? off_type(seekHigh_ - block_) : 0;
    off_type base = 0;
    if (direction == std::ios_base::end) {
        base = high;
    } else if (direction == std::ios_base::cur) {
        if (moveIn)
            base = gptr() != nullptr ? off_type(gptr() - block_) : 0;
        else
            base = pptr() != nullptr ? off_type(pptr() - block_) : 0;
    }
    const off_type target = base + offset;
    // A seek may land on the end of the text but not past it: with abc written, 3 is accepted and
    // 4 fails. An empty buffer accepts only 0.
    if (target < 0 || target > high)
        return failed;
    if (moveIn) {
        if (block_ == nullptr && target != 0)
            return failed;
        if (block_ != nullptr)
            setg(block_, block_ + target, seekHigh_);
    }
    if (moveOut && block_ != nullptr)
        SetPut(size_t(target));
    return pos_type(target);
}

big_stringbuf::pos_type big_stringbuf::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// The stream base is constructed before buffer_, so it starts with no buffer and gets it here;
// setting the buffer also clears the error state that a null one causes.
big_ostringstream::big_ostringstream() : std::ostream(nullptr), buffer_(std::ios_base::out) {
    std::ostream::rdbuf(&buffer_);
}

big_ostringstream::~big_ostringstream() = default;

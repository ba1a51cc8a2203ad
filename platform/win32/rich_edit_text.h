#pragma once
// The rich edit's decisions that need no window: its text conversions (one CR per line
// break going out, CR, LF or CR LF as one break coming in, the stand-in byte for characters
// outside Windows-1252), selection ranges, and character formats (CHARFORMAT/CHARFORMAT2
// against Qt character formats, and what is uniform over a run of formats).
//
// Document positions are the positions of the Qt document: one per UTF-16 unit and one per
// block break, so a character outside Windows-1252 but inside the basic plane is one position
// and one stand-in byte, and a surrogate pair two of each (Windows' rich edit counts UTF-16
// units too). Mapping positions is therefore free; only texts are converted.
//
// Any thread (pure functions and values).

#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <string>
#include <string_view>

#include "platform/win32/rich_edit_control.h"

namespace corvane::win {

// One run's character format as the control answers it.
struct RichCharFormat {
    DWORD effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;  // CFE_* bits
    LONG heightTwips = 200;
    LONG offsetTwips = 0;
    COLORREF color = 0;
    COLORREF backColor = 0xFFFFFF;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0;
    std::string face;
    WORD weight = 400;
    bool operator==(const RichCharFormat&) const = default;
};

struct RichSelection {
    LONG anchor = 0;
    LONG caret = 0;
    LONG Min() const { return anchor < caret ? anchor : caret; }
    LONG Max() const { return anchor < caret ? caret : anchor; }
};

class RichEditText {
public:
    // Windows bytes of a document text: a block break (U+2029), LF or CR is one CR; a
    // character without a 1252 byte is kRichEditStandIn.
    static std::string ToWindows(QStringView qt);
    // The same, with CR LF per break (the clipboard's form).
    static std::string ToWindowsCrLf(QStringView qt);
    // Document text (LF per break) of Windows bytes: CR LF, CR and LF are one break each.
    static QString FromWindows(std::string_view bytes);
    // Document text of UTF-8 (breaks as for FromWindows); a byte that does not start a valid
    // UTF-8 sequence is taken as Windows-1252.
    static QString FromUtf8(std::string_view utf8);
    // UTF-8 of a document text, LF per break.
    static std::string ToUtf8(QStringView qt);

    // EM_EXSETSEL/EM_SETSEL: (0, -1) everything; cpMin -1 removes the selection (the caret
    // stays at the current selection's end); cpMax -1 is the end; others clamp to the text.
    // The caret goes to cpMax.
    static RichSelection ResolveSel(LONG cpMin, LONG cpMax, LONG length, RichSelection current);

    // A caller's CHARFORMAT or CHARFORMAT2 (cbSize decides) as a CHARFORMAT2; false for an
    // unknown size. The CHARFORMAT2-only bits of a CHARFORMAT's mask are dropped.
    static bool ReadCharFormat(const void* cf, CHARFORMAT2A* out);
    // Writes a format back into the caller's record of its own cbSize (the mask too).
    static void WriteCharFormat(const CHARFORMAT2A& in, void* cf);
    // The format of a run and the format with its mask as CHARFORMAT2 (mask: all bits).
    static CHARFORMAT2A ToCharFormat(const RichCharFormat& f, DWORD mask);
    // What the masked fields of cf change in f.
    static RichCharFormat Apply(const RichCharFormat& f, const CHARFORMAT2A& cf);
    // The Qt properties of the masked fields, to merge into a range.
    static QTextCharFormat ToQt(const CHARFORMAT2A& cf);
    // A run's format: what the Qt format does not set comes from the defaults.
    static RichCharFormat FromQt(const QTextCharFormat& f, const RichCharFormat& defaults);

    // Twips to pixels at dpi (rounded).
    static int TwipsToPixels(LONG twips, int dpi);
};

// The character format over a range of runs: the first run's values, masked to what every
// run shares.
class CharFormatUnion {
public:
    void Add(const RichCharFormat& run);
    bool Empty() const { return !any_; }
    // Nothing more can change: the mask is empty.
    bool Settled() const { return any_ && mask_ == 0; }
    CHARFORMAT2A Result() const;

private:
    bool any_ = false;
    RichCharFormat first_;
    DWORD mask_ = 0;
};

// The dwMask bits CHARFORMAT2 knows beyond CHARFORMAT, and those the control keeps.
constexpr DWORD kCharFormat2OnlyMask = CFM_BACKCOLOR | CFM_WEIGHT;
constexpr DWORD kRichKeptMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT |
                                CFM_PROTECTED | CFM_LINK | CFM_COLOR | CFM_SIZE | CFM_FACE |
                                CFM_OFFSET | CFM_CHARSET | CFM_BACKCOLOR | CFM_WEIGHT;

}  // namespace corvane::win

/*
 * Converts between the Qt document's text and formats and the byte strings and CHARFORMAT records
 * of Windows callers. A caller's record passes through ReadCharFormat into a full CHARFORMAT2A,
 * whose masked fields either change a RichCharFormat (Apply) or become Qt properties (ToQt). The
 * way back is FromQt for each run, CharFormatUnion to find what the runs share, and
 * WriteCharFormat into the caller's record. The mask decides throughout which fields count, so a
 * field without its bit must not be acted on. The functions hold no state; only CharFormatUnion
 * accumulates between calls.
 */
#include "platform/win32/rich_edit_text.h"

#include <QBrush>
#include <QColor>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/utf8_windows1252.h"
#include "platform/core/codepage.h"
#include "platform/win32/gdi.h"

namespace corvane::win {
namespace {

constexpr char16_t kBlockBreak = 0x2029;
// The Windows face name a caller gave, kept beside the installed family Qt draws with.
constexpr int kFaceProperty = QTextFormat::UserProperty + 0x5201;
// These ids have internal linkage: ToQt writes them and FromQt reads them back. Qt stores user
// properties without interpreting them, so each id must stay distinct and both functions must
// agree on the value's type.
constexpr int kProtectedProperty = QTextFormat::UserProperty + 0x5202;
constexpr int kLinkProperty = QTextFormat::UserProperty + 0x5203;
constexpr int kCharSetProperty = QTextFormat::UserProperty + 0x5204;
constexpr int kPitchProperty = QTextFormat::UserProperty + 0x5205;
constexpr int kOffsetProperty = QTextFormat::UserProperty + 0x5206;

bool IsBreak(char16_t c) {
    return c == kBlockBreak || c == u'\n' || c == u'\r' || c == 0x2028;
}

// Works unit by unit, so a CR LF pair in the input counts as two breaks. Without kCrLf this gives
// exactly one byte per UTF-16 unit, which keeps byte offsets equal to document positions; with
// kCrLf that equality ends at the first break.
template <bool kCrLf>
std::string ToBytes(QStringView qt) {
    std::string out;
    // The extra 64 bytes cover the added LFs of up to 64 breaks; a text with more only
    // reallocates.
    out.reserve(static_cast<size_t>(qt.size()) + (kCrLf ? 64 : 0));
    for (const QChar qc : qt) {
        const char16_t c = qc.unicode();
        if (c < 0x80 && c != u'\n' && c != u'\r') {
            out.push_back(static_cast<char>(c));
        } else if (IsBreak(c)) {
            out.push_back('\r');
            if constexpr (kCrLf)
                out.push_back('\n');
        } else {
            uint8_t byte = 0;
            // A surrogate half has no byte: each unit shows as one stand-in.
            out.push_back(UnicodeToCp1252(c, &byte) && !qc.isSurrogate() ? static_cast<char>(byte)
                                                                         : kRichEditStandIn);
        }
    }
    return out;
}

// Folds CR LF, CR and LF into LF.
QString NormaliseBreaks(QString text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    // The pairs must go first: replacing single CRs before them would turn one CR LF into two LFs.
    // "a\r\nb\rc" becomes "a\nb\rc" here and "a\nb\nc" on the next line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Gives the effect bits a mask puts in play. The simple flags use the same bit in mask and
// effects, while each colour bit stands for its automatic-colour effect.
DWORD EffectsOfMask(DWORD mask) {
    DWORD effects =
        mask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK);
    if (mask & CFM_COLOR)
        effects |= CFE_AUTOCOLOR;
    if (mask & CFM_BACKCOLOR)
        effects |= CFE_AUTOBACKCOLOR;
    return effects;
}

// The mask bits whose values the two formats share.
DWORD SharedMask(const RichCharFormat& a, const RichCharFormat& b) {
    // Flags are compared one by one, so runs that differ only in italic still share bold,
    // underline and the rest.
    DWORD mask = 0;
    for (DWORD bit :
         {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED, CFM_LINK}) {
        if ((a.effects & bit) == (b.effects & bit))
            mask |= bit;
    }
    // Two automatic colours match whatever their stored colour values are, because those values
    // are unused while the automatic bit is set. An automatic and an explicit colour never match.
    const bool autoA = (a.effects & CFE_AUTOCOLOR) != 0;
    if (autoA == ((b.effects & CFE_AUTOCOLOR) != 0) && (autoA || a.color == b.color))
        mask |= CFM_COLOR;
    const bool backA = (a.effects & CFE_AUTOBACKCOLOR) != 0;
    if (backA == ((b.effects & CFE_AUTOBACKCOLOR) != 0) && (backA || a.backColor == b.backColor))
        mask |= CFM_BACKCOLOR;
    if (a.heightTwips == b.heightTwips)
        mask |= CFM_SIZE;
    if (a.offsetTwips == b.offsetTwips)
        mask |= CFM_OFFSET;
    if (a.face == b.face)
        mask |= CFM_FACE;
    if (a.charSet == b.charSet)
        mask |= CFM_CHARSET;
    // Weight is judged apart from bold: runs of weight 700 and 800 that both carry the bold effect
    // keep CFM_BOLD but lose CFM_WEIGHT.
    if (a.weight == b.weight)
        mask |= CFM_WEIGHT;
    return mask;
}

}  // namespace

std::string RichEditText::ToWindows(QStringView qt) {
    return ToBytes<false>(qt);
}

std::string RichEditText::ToWindowsCrLf(QStringView qt) {
    return ToBytes<true>(qt);
}

QString RichEditText::FromWindows(std::string_view bytes) {
    return NormaliseBreaks(QStringFromCp1252(bytes));
}

QString RichEditText::FromUtf8(std::string_view utf8) {
    QString out;
    // One unit per byte is an upper bound, since even a four-byte sequence becomes only two UTF-16
    // units.
    out.reserve(static_cast<qsizetype>(utf8.size()));
    for (size_t i = 0; i < utf8.size();) {
        size_t taken = 0;
        const char32_t cp = DecodeUtf8(utf8.data() + i, utf8.size() - i, &taken);
        if (cp == kInvalidUtf8) {
            // Not UTF-8 there: the byte is the code page's.
            out.append(QChar(Cp1252ToUnicode(static_cast<uint8_t>(utf8[i]))));
            // Advances by one byte and ignores taken, so decoding resumes at the very next byte. A
            // lone 0xE9 before "a" becomes U+00E9, and the "a" is then read normally.
            ++i;
            continue;
        }
        // Such a code point needs a surrogate pair, which a single QChar cannot hold.
        if (cp >= 0x10000) {
            const char32_t both[] = {cp};
            out.append(QString::fromUcs4(both, 1));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += taken;
    }
    // Breaks are folded only after decoding, when a CR and its LF are sure to stand next to each
    // other in the text.
    return NormaliseBreaks(std::move(out));
}

std::string RichEditText::ToUtf8(QStringView qt) {
    QString text = qt.toString();
    // Both separators are replaced before encoding; otherwise each would go out as a three-byte
    // UTF-8 sequence instead of a line break.
    text.replace(QChar(kBlockBreak), QLatin1Char('\n'));
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Needs length >= 0, as std::clamp requires ordered bounds. With length 10, (3, -1) gives 3 to 10
// and (20, 25) an empty selection at 10. (8, 2) stays reversed, with the anchor at 8 and the caret
// at 2.
RichSelection RichEditText::ResolveSel(LONG cpMin, LONG cpMax, LONG length, RichSelection current) {
    const auto clamp = [length](LONG v) { return std::clamp<LONG>(v, 0, length); };
    if (cpMin == 0 && cpMax == -1)
        return RichSelection{0, length};
    if (cpMin < 0) {
        // The old end is clamped too, in case current reaches past length. A current selection of
        // 7 to 4 collapses to 7, whatever cpMax says.
        const LONG at = clamp(current.Max());
        return RichSelection{at, at};
    }
    const LONG end = cpMax < 0 ? length : clamp(cpMax);
    return RichSelection{clamp(cpMin), end};
}

bool RichEditText::ReadCharFormat(const void* cf, CHARFORMAT2A* out) {
    if (cf == nullptr || out == nullptr)
        return false;
    UINT size = 0;
    // Only the leading size field is read before the record's kind is known; a full CHARFORMAT2A
    // copy could run past the end of a shorter record.
    std::memcpy(&size, cf, sizeof size);
    *out = CHARFORMAT2A{};
    if (size == sizeof(CHARFORMAT2A)) {
        std::memcpy(out, cf, sizeof(CHARFORMAT2A));
    } else if (size == sizeof(CHARFORMATA)) {
        // Relies on CHARFORMATA having the same layout as the start of CHARFORMAT2A. The fields
        // beyond it stay zero, and out->cbSize keeps the smaller size.
        std::memcpy(out, cf, sizeof(CHARFORMATA));
        // Clearing the mask bits is enough to disable the missing fields, because Apply and ToQt
        // read them only under their bits.
        out->dwMask &= ~kCharFormat2OnlyMask;
    } else {
        return false;
    }
    // The caller may have filled the whole array without a terminator.
    out->szFaceName[sizeof out->szFaceName - 1] = '\0';
    return true;
}

void RichEditText::WriteCharFormat(const CHARFORMAT2A& in, void* cf) {
    if (cf == nullptr)
        return;
    UINT size = 0;
    // The size comes from the destination, so the caller must set cbSize before asking. For an
    // unknown size the record is left untouched.
    std::memcpy(&size, cf, sizeof size);
    CHARFORMAT2A copy = in;
    if (size == sizeof(CHARFORMAT2A)) {
        copy.cbSize = size;
        std::memcpy(cf, &copy, sizeof copy);
    } else if (size == sizeof(CHARFORMATA)) {
        copy.cbSize = size;
        copy.dwMask &= ~kCharFormat2OnlyMask;
        // The short record has no background colour field, so its automatic flag goes along with
        // the mask bit.
        copy.dwEffects &= ~CFE_AUTOBACKCOLOR;
        // Copies only the short record's size; the whole of copy would overrun the caller's
        // memory.
        std::memcpy(cf, &copy, sizeof(CHARFORMATA));
    }
}

// Fills the value fields whatever the mask is, but limits the effects to it. A receiver must
// therefore test dwMask before using a height, colour or face.
CHARFORMAT2A RichEditText::ToCharFormat(const RichCharFormat& f, DWORD mask) {
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = mask;
    cf.dwEffects = f.effects & EffectsOfMask(mask);
    cf.yHeight = f.heightTwips;
    cf.yOffset = f.offsetTwips;
    cf.crTextColor = f.color;
    cf.bCharSet = f.charSet;
    cf.bPitchAndFamily = f.pitchAndFamily;
    // A long face name is cut to leave room for the terminator, which the zero-initialised record
    // supplies.
    const size_t n = std::min(f.face.size(), sizeof cf.szFaceName - 1);
    std::memcpy(cf.szFaceName, f.face.data(), n);
    cf.wWeight = f.weight;
    cf.crBackColor = f.backColor;
    return cf;
}

RichCharFormat RichEditText::Apply(const RichCharFormat& f, const CHARFORMAT2A& cf) {
    RichCharFormat out = f;
    const DWORD mask = cf.dwMask;
    const DWORD bits = EffectsOfMask(mask);
    // Replaces just the effects the mask names and keeps the others from f.
    out.effects = (out.effects & ~bits) | (cf.dwEffects & bits);
    if (mask & CFM_BOLD)
        out.weight = (cf.dwEffects & CFE_BOLD) ? 700 : 400;
    // Runs after the bold step so that an explicit weight wins and bold follows it. With both bits
    // set, CFE_BOLD on and wWeight 300, the result is weight 300 without bold. A zero weight is
    // ignored.
    if ((mask & CFM_WEIGHT) && cf.wWeight != 0) {
        out.weight = cf.wWeight;
        out.effects = cf.wWeight >= 700 ? (out.effects | CFE_BOLD) : (out.effects & ~CFE_BOLD);
    }
    // Switching to the automatic colour only sets the effect bit above; the previous colour value
    // stays stored.
    if ((mask & CFM_COLOR) && !(cf.dwEffects & CFE_AUTOCOLOR))
        out.color = cf.crTextColor;
    if ((mask & CFM_BACKCOLOR) && !(cf.dwEffects & CFE_AUTOBACKCOLOR))
        out.backColor = cf.crBackColor;
    if ((mask & CFM_SIZE) && cf.yHeight > 0)
        out.heightTwips = cf.yHeight;
    if (mask & CFM_OFFSET)
        out.offsetTwips = cf.yOffset;
    if (mask & CFM_FACE) {
        out.face.assign(cf.szFaceName, strnlen(cf.szFaceName, sizeof cf.szFaceName));
        out.pitchAndFamily = cf.bPitchAndFamily;
    }
    if (mask & CFM_CHARSET)
        out.charSet = cf.bCharSet;
    return out;
}

// Sets a property only for a masked field, so merging the result leaves a range's other properties
// alone. The conditions mirror those in Apply, and a change to one usually needs the same change
// in the other.
QTextCharFormat RichEditText::ToQt(const CHARFORMAT2A& cf) {
    QTextCharFormat q;
    const DWORD mask = cf.dwMask;
    if (mask & CFM_BOLD)
        q.setFontWeight((cf.dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
    // Overrides the bold setting above, as in Apply. The clamp keeps the value within the weights
    // Qt accepts.
    if ((mask & CFM_WEIGHT) && cf.wWeight != 0)
        q.setFontWeight(std::clamp<int>(cf.wWeight, 1, 1000));
    if (mask & CFM_ITALIC)
        q.setFontItalic((cf.dwEffects & CFE_ITALIC) != 0);
    if (mask & CFM_UNDERLINE)
        q.setFontUnderline((cf.dwEffects & CFE_UNDERLINE) != 0);
    if (mask & CFM_STRIKEOUT)
        q.setFontStrikeOut((cf.dwEffects & CFE_STRIKEOUT) != 0);
    if (mask & CFM_PROTECTED)
        q.setProperty(kProtectedProperty, (cf.dwEffects & CFE_PROTECTED) != 0);
    if (mask & CFM_LINK)
        q.setProperty(kLinkProperty, (cf.dwEffects & CFE_LINK) != 0);
    // An empty brush draws with the palette: the automatic colour.
    if (mask & CFM_COLOR) {
        q.setForeground((cf.dwEffects & CFE_AUTOCOLOR) ? QBrush()
                                                       : QBrush(gdi::ColorOf(cf.crTextColor)));
    }
    if (mask & CFM_BACKCOLOR) {
        q.setBackground((cf.dwEffects & CFE_AUTOBACKCOLOR) ? QBrush()
                                                           : QBrush(gdi::ColorOf(cf.crBackColor)));
    }
    // A twip is a twentieth of a point, so 200 twips become 10 points. Zero and negative heights
    // leave the size unset.
    if ((mask & CFM_SIZE) && cf.yHeight > 0)
        q.setFontPointSize(cf.yHeight / 20.0);
    if (mask & CFM_OFFSET)
        q.setProperty(kOffsetProperty, static_cast<int>(cf.yOffset));
    if (mask & CFM_FACE) {
        const std::string face(cf.szFaceName, strnlen(cf.szFaceName, sizeof cf.szFaceName));
        q.setFontFamilies(
            QStringList{QString::fromStdString(gdi::MapFontFamily(face, cf.bPitchAndFamily))});
        q.setProperty(kFaceProperty, QStringFromCp1252(face));
        q.setProperty(kPitchProperty, static_cast<int>(cf.bPitchAndFamily));
    }
    if (mask & CFM_CHARSET)
        q.setProperty(kCharSetProperty, static_cast<int>(cf.bCharSet));
    return q;
}

// Reads back what ToQt wrote, testing each property's presence first: an absent one means the
// default, not off or zero.
RichCharFormat RichEditText::FromQt(const QTextCharFormat& q, const RichCharFormat& defaults) {
    RichCharFormat f = defaults;
    const auto flag = [&f](DWORD bit, bool on) {
        f.effects = on ? (f.effects | bit) : (f.effects & ~bit);
    };
    if (q.hasProperty(QTextFormat::FontWeight)) {
        f.weight = static_cast<WORD>(q.fontWeight());
        flag(CFE_BOLD, f.weight >= 700);
    }
    if (q.hasProperty(QTextFormat::FontItalic))
        flag(CFE_ITALIC, q.fontItalic());
    // Qt's setFontUnderline records its value as the underline style, so a test for FontUnderline
    // alone would miss what ToQt sets.
    if (q.hasProperty(QTextFormat::TextUnderlineStyle) || q.hasProperty(QTextFormat::FontUnderline))
        flag(CFE_UNDERLINE, q.fontUnderline());
    if (q.hasProperty(QTextFormat::FontStrikeOut))
        flag(CFE_STRIKEOUT, q.fontStrikeOut());
    if (q.hasProperty(kProtectedProperty))
        flag(CFE_PROTECTED, q.boolProperty(kProtectedProperty));
    if (q.hasProperty(kLinkProperty))
        flag(CFE_LINK, q.boolProperty(kLinkProperty));
    if (q.hasProperty(QTextFormat::ForegroundBrush)) {
        const QBrush b = q.foreground();
        // An empty brush that is present means the automatic colour was chosen explicitly, which
        // overrides a default with a fixed colour.
        flag(CFE_AUTOCOLOR, b.style() == Qt::NoBrush);
        if (b.style() != Qt::NoBrush)
            f.color = gdi::ColorRefOf(b.color());
    }
    if (q.hasProperty(QTextFormat::BackgroundBrush)) {
        const QBrush b = q.background();
        flag(CFE_AUTOBACKCOLOR, b.style() == Qt::NoBrush);
        if (b.style() != Qt::NoBrush)
            f.backColor = gdi::ColorRefOf(b.color());
    }
    // Rounding keeps the trip through points exact: 205 twips are stored as 10.25 points and
    // return as 205, even if the product lands slightly below the integer.
    if (q.hasProperty(QTextFormat::FontPointSize))
        f.heightTwips = static_cast<LONG>(std::lround(q.fontPointSize() * 20.0));
    if (q.hasProperty(kOffsetProperty))
        f.offsetTwips = q.intProperty(kOffsetProperty);
    // The Qt font family is not consulted, since it may be a substitute. A run without this
    // property answers the default face. ToQt sets pitch together with face, so one test covers
    // both.
    if (q.hasProperty(kFaceProperty)) {
        f.face = Cp1252FromQString(q.stringProperty(kFaceProperty));
        f.pitchAndFamily = static_cast<BYTE>(q.intProperty(kPitchProperty));
    }
    if (q.hasProperty(kCharSetProperty))
        f.charSet = static_cast<BYTE>(q.intProperty(kCharSetProperty));
    return f;
}

int RichEditText::TwipsToPixels(LONG twips, int dpi) {
    // There are 1440 twips to an inch: 200 twips at 96 dpi are 13.33, giving 13 pixels. The double
    // keeps the product from overflowing a LONG, and negative offsets round symmetrically.
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

void CharFormatUnion::Add(const RichCharFormat& run) {
    if (!any_) {
        any_ = true;
        first_ = run;
        mask_ = kRichKeptMask;
        return;
    }
    // Comparing with the first run alone is enough: a bit survives only if every run equals that
    // one. Bits are only ever removed, so the order of later runs does not matter.
    mask_ &= SharedMask(first_, run);
}

CHARFORMAT2A CharFormatUnion::Result() const {
    // Before any Add the mask is 0, so the default values in first_ are not reported as valid.
    return RichEditText::ToCharFormat(first_, any_ ? mask_ : 0);
}

}  // namespace corvane::win

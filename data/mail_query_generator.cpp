#include "data/mail_query_generator.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>

#include "base/hex_digits.h"
#include "base/paths.h"
#include "data/data_source.h"
#include "data/email_data_source.h"
#include "engine/file_paths.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/variable.h"
#include "foundation/base64.h"
#include "foundation/random_text.h"
#include "model/mail_action.h"

namespace {

constexpr int32_t kFeatureDisabled = -401;
constexpr size_t kCustomHeaderRoom = 32768;
constexpr size_t kContentTypeRoom = 64;
// Whole Base64 lines: 1,024 lines of 57 bytes.
constexpr size_t kAttachmentBlock = 57 * 1024;
// Header lines fold before a blank so that a line keeps under 78 characters where a blank allows
// it (RFC 5322 2.1.1).
constexpr size_t kFoldWidth = 76;
// A word longer than this could not share a line under 998 characters with its header's name: it
// goes as encoded words, which may be cut anywhere.
constexpr size_t kLongestPlainWord = 900;
// The longest encoded word made (RFC 2047 allows 75): room for "Subject: " before the first.
constexpr size_t kEncodedWordRoom = 66;

std::string AsString(const CText& text) {
    return std::string(text.GetString() != nullptr ? text.GetString() : "", text.GetCharCount());
}

bool EqualsNoCase(const std::string& a, const char* b) {
    return CText(a.c_str()).CompareNoCase(CText(b)) == 0;
}

bool HasLineEnd(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

void ReplaceAll(std::string* text, const std::string& find, const std::string& with) {
    std::string out;
    out.reserve(text->size());
    size_t start = 0;
    for (size_t at = text->find(find); at != std::string::npos; at = text->find(find, start)) {
        out.append(*text, start, at - start);
        out += with;
        start = at + find.size();
    }
    out.append(*text, start, std::string::npos);
    *text = std::move(out);
}

// Every CR LF, then every lone LF, becomes CR.
void LineEndsToCr(std::string* text) {
    ReplaceAll(text, "\r\n", "\r");
    ReplaceAll(text, "\n", "\r");
}

std::string Wrap(const std::string& body, const std::string& wrapText) {
    unsigned long width = 0;
    if (!wrapText.empty()) {
        char* end = nullptr;
        width = std::strtoul(wrapText.c_str(), &end, 10);
    }
    if (width < 1) {
        width = 72;
    } else if (width > 998) {
        width = 998;
    }
    std::string out;
    size_t at = 0;
    while (body.size() - at > width) {
        const std::string chunk = body.substr(at, width);
        const size_t cr = chunk.rfind('\r');
        if (cr != std::string::npos) {
            out.append(chunk, 0, cr + 1);
            at += cr + 1;
            continue;
        }
        const size_t blank = chunk.rfind(' ');
        if (blank != std::string::npos) {
            out.append(chunk, 0, blank + 1);
            at += blank + 1;
        } else {
            out += chunk;
            at += width;
        }
        out += '\r';
    }
    out.append(body, at, std::string::npos);
    return out;
}

void DoubleLeadingDots(std::string* text) {
    ReplaceAll(text, "\r\n.", "\r\n..");
    if (!text->empty() && (*text)[0] == '.') {
        text->insert(0, 1, '.');
    }
}

// Removes the parts from an opening character to its closer, both included; an unclosed part
// runs to the end of the text.
void RemoveEnclosed(std::string* text, char open, char close) {
    std::string out;
    for (size_t i = 0; i < text->size(); ++i) {
        if ((*text)[i] != open) {
            out += (*text)[i];
            continue;
        }
        const size_t end = text->find(close, i + 1);
        if (end == std::string::npos) {
            break;
        }
        i = end;
    }
    *text = std::move(out);
}

std::string Trim(const std::string& text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// A mark of 32 random digits: no encoding a tag's output may have changes digits, and no
// request can guess them. False when the system gave no random bytes.
bool MakeLineEndMark(std::string* mark) {
    return RandomText(mark, 32, "0123456789");
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A name that may stand as the charset of an encoded word (RFC 2047 token).
bool IsCharsetToken(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (unsigned char c : name) {
        if (c <= ' ' || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?.=", c) != nullptr) {
            return false;
        }
    }
    return true;
}

// The bytes in the character set of each Windows-1252 byte the text holds, through iconv. False
// when iconv does not know the set, the set lacks one of the bytes or does not keep ASCII as it
// is (a mail text's line ends and headers must stay ASCII).
bool MapBytes(const std::string& charset, const std::string& text,
              std::array<std::string, 256>* mapped) {
    iconv_t converter = iconv_open(charset.c_str(), "WINDOWS-1252");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    std::array<bool, 256> wanted{};
    for (unsigned char c : text) {
        wanted[c] = true;
    }
    bool held = true;
    (*mapped)[0].assign(1, '\0');
    for (int byte = 1; byte < 256 && held; ++byte) {
        if (byte >= 0x80 && !wanted[static_cast<size_t>(byte)]) {
            continue;
        }
        // Each byte from the initial state, its shifts closed: a byte's bytes stand alone.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(byte);
        char* from = &in;
        size_t fromLeft = 1;
        char buffer[32];
        char* to = buffer;
        size_t toLeft = sizeof(buffer);
        held = iconv(converter, &from, &fromLeft, &to, &toLeft) == 0 &&
               iconv(converter, nullptr, nullptr, &to, &toLeft) == 0;
        std::string& out = (*mapped)[static_cast<size_t>(byte)];
        out.assign(buffer, static_cast<size_t>(to - buffer));
        if (byte < 0x80 && (out.size() != 1 || out[0] != in)) {
            held = false;
        }
    }
    iconv_close(converter);
    return held;
}

// How a text of the engine's code page (Windows-1252) goes out: the declared set when that holds
// the whole text, converted; Windows-1252 as it is when it does not (or none is declared); a text
// of ASCII alone keeps the declared set's name (us-ascii when none).
class OutgoingCharset {
public:
    OutgoingCharset(const std::string& text, const std::string& declared) {
        const bool named = IsCharsetToken(declared);
        if (IsAscii(text)) {
            name_ = named ? declared : "us-ascii";
        } else if (named && MapBytes(declared, text, &bytes_)) {
            name_ = declared;
            mapped_ = true;
        } else {
            name_ = "windows-1252";
        }
    }
    const std::string& Name() const { return name_; }
    void Append(unsigned char byte, std::string* out) const {
        if (mapped_) {
            *out += bytes_[byte];
        } else {
            *out += static_cast<char>(byte);
        }
    }
    std::string Convert(const std::string& text) const {
        if (!mapped_) {
            return text;
        }
        std::string out;
        out.reserve(text.size());
        for (unsigned char c : text) {
            Append(c, &out);
        }
        return out;
    }

private:
    std::string name_;
    bool mapped_ = false;
    std::array<std::string, 256> bytes_;
};

// Q encoding of one byte with only what a phrase allows left as it is (RFC 2047 5 (3)), so that
// an encoded word may stand in a display name too.
void AppendQ(unsigned char c, std::string* out) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        (c != 0 && std::strchr("!*+-/", c) != nullptr)) {
        *out += static_cast<char>(c);
    } else if (c == ' ') {
        *out += '_';
    } else {
        *out += '=';
        *out += kHexDigits[c >> 4];
        *out += kHexDigits[c & 15];
    }
}

// The text as encoded words apart by blanks, each within kEncodedWordRoom and cut only between
// characters; a reader drops the blanks between encoded words, so the text reads back whole.
std::string EncodeWords(const std::string& text, const std::string& declared) {
    const OutgoingCharset charset(text, declared);
    const std::string open = "=?" + charset.Name() + "?Q?";
    const size_t fixed = open.size() + 2;
    const size_t room = kEncodedWordRoom > fixed + 12 ? kEncodedWordRoom - fixed : 12;
    std::string out;
    std::string word;
    std::string bytes;
    std::string piece;
    for (unsigned char c : text) {
        bytes.clear();
        charset.Append(c, &bytes);
        piece.clear();
        for (unsigned char b : bytes) {
            AppendQ(b, &piece);
        }
        if (!word.empty() && word.size() + piece.size() > room) {
            out += open + word + "?= ";
            word.clear();
        }
        word += piece;
    }
    out += open + word + "?=";
    return out;
}

bool NeedsEncoding(const std::string& word, bool literal) {
    if (word.size() > kLongestPlainWord || (literal && word.find("=?") != std::string::npos)) {
        return true;
    }
    return std::any_of(word.begin(), word.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte >= 0x7F;
    });
}

// The text of an unstructured header with each run of words a reader could not take as they are
// (bytes outside printable ASCII, a word too long for a line, with `literal` one that a reader
// would take for an encoded word) written as encoded words. The blanks inside a run go into the
// encoded text, so the value reads back as it was.
std::string EncodeHeaderText(const std::string& value, const std::string& declared, bool literal) {
    struct Piece {
        size_t start;
        size_t end;
        bool encode;
    };
    std::vector<Piece> pieces;  // words and the blanks between them, in turn
    for (size_t at = 0; at < value.size();) {
        const bool blank = IsBlank(value[at]);
        size_t end = at;
        while (end < value.size() && IsBlank(value[end]) == blank) {
            ++end;
        }
        pieces.push_back({at, end, !blank && NeedsEncoding(value.substr(at, end - at), literal)});
        at = end;
    }
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].encode) {
            out.append(value, pieces[i].start, pieces[i].end - pieces[i].start);
            continue;
        }
        size_t last = i;
        while (last + 2 < pieces.size() && pieces[last + 2].encode) {
            last += 2;
        }
        out += EncodeWords(value.substr(pieces[i].start, pieces[last].end - pieces[i].start),
                           declared);
        i = last;
    }
    return out;
}

// An address list whose display names hold bytes outside ASCII, with those names as encoded
// words (a quoted name unquoted first and encoded whole, so that a comma in it stays in the
// name). A list longer than a line gets a blank after each comma that has none, where it may
// fold.
std::string EncodeAddressList(const std::string& value, const std::string& declared) {
    if (IsAscii(value) && value.size() + 4 <= kFoldWidth) {
        return value;
    }
    std::vector<std::string> entries(1);
    std::vector<size_t> openers(1, std::string::npos);
    bool quoted = false;
    int angles = 0;
    int comments = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        std::string& entry = entries.back();
        if (quoted && c == '\\' && i + 1 < value.size()) {
            entry += c;
            entry += value[++i];
            continue;
        }
        if (c == '"' && comments == 0) {
            quoted = !quoted;
        } else if (!quoted && c == '(') {
            ++comments;
        } else if (!quoted && c == ')' && comments > 0) {
            --comments;
        } else if (!quoted && comments == 0 && c == '<') {
            if (angles++ == 0 && openers.back() == std::string::npos) {
                openers.back() = entry.size();
            }
        } else if (!quoted && comments == 0 && c == '>' && angles > 0) {
            --angles;
        } else if (!quoted && comments == 0 && angles == 0 && c == ',') {
            entries.emplace_back();
            openers.push_back(std::string::npos);
            continue;
        }
        entry += c;
    }
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string entry = entries[i];
        const size_t opener = openers[i];
        if (opener != std::string::npos && !IsAscii(entry.substr(0, opener))) {
            const size_t start = entry.find_first_not_of(" \t");
            std::string name;
            for (size_t k = start; k < opener; ++k) {
                if (entry[k] == '\\' && k + 1 < opener) {
                    name += entry[++k];
                } else if (entry[k] != '"') {
                    name += entry[k];
                }
            }
            while (!name.empty() && IsBlank(name.back())) {
                name.pop_back();
            }
            entry =
                entry.substr(0, start) + EncodeWords(name, declared) + " " + entry.substr(opener);
        }
        if (i > 0) {
            out += ',';
            if (!entry.empty() && !IsBlank(entry[0])) {
                out += ' ';
            }
        }
        out += entry;
    }
    return out;
}

// The header line (without its line end) folded before blanks so that each line keeps under
// kFoldWidth characters where a blank allows it. Blanks that end the text stay on the last
// line: a line of blanks alone could read as the end of the headers.
std::string FoldHeader(const std::string& line) {
    std::string out;
    size_t lineLength = 0;
    for (size_t at = 0; at < line.size();) {
        const size_t word = line.find_first_not_of(" \t", at);
        if (word == std::string::npos) {
            out.append(line, at, std::string::npos);
            break;
        }
        size_t end = line.find_first_of(" \t", word);
        if (end == std::string::npos) {
            end = line.size();
        }
        if (at > 0 && lineLength + (end - at) > kFoldWidth) {
            out += "\r\n";
            lineLength = 0;
        }
        out.append(line, at, end - at);
        lineLength += end - at;
        at = end;
    }
    return out;
}

// The custom header's lines as whole fields: each line field-name ":" value (RFC 5322 field
// names: printable ASCII but the colon), with the lines after it that start with a blank (its
// folded continuation) joined to it, and lines of blanks alone left out. False, with the first
// other line in *refused: a reader takes such a line for the end of the headers.
bool GatherHeaderFields(const std::string& lines, std::vector<std::string>* fields,
                        std::string* refused) {
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\r', start);
        if (end == std::string::npos) {
            end = lines.size();
        }
        const std::string line = lines.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        if (IsBlank(line[0]) && !fields->empty()) {
            fields->back() += line;
            continue;
        }
        const size_t colon = line.find(':');
        const bool named =
            colon != std::string::npos && colon > 0 &&
            std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                        [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x7F; });
        if (!named) {
            *refused = line;
            return false;
        }
        fields->push_back(line);
    }
    return true;
}

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

TEmailQueryGenerator::TEmailQueryGenerator(TQueryThread* request,
                                           TEmailSpecification* specification,
                                           TDataSource* dataSource)
    : TQueryGenerator(request, specification, dataSource), mailSpec_(specification) {}

TEmailQueryGenerator::~TEmailQueryGenerator() = default;

std::string TEmailQueryGenerator::FormatDate(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    // tm_gmtoff carries the zone's real offset, east and summer time included.
    const long offset = local.tm_gmtoff;
    const long magnitude = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', magnitude / 3600, (magnitude % 3600) / 60);
    return text;
}

void TEmailQueryGenerator::RewriteAddressList(std::string* text,
                                              std::vector<std::string>* recipients) {
    RemoveEnclosed(text, '"', '"');
    RemoveEnclosed(text, '(', ')');
    std::vector<std::string> pieces;
    int depth = 0;
    std::string current;
    for (char c : *text) {
        if (c == '<') {
            ++depth;
        } else if (c == '>' && depth > 0) {
            --depth;
        }
        if (c == ',' && depth == 0) {
            pieces.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    pieces.push_back(current);
    std::string rewritten;
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = Trim(pieces[i]);
        if (piece.empty()) {
            continue;
        }
        // A bare name before an address in angle brackets ("Jane <jane@x>") is not part of
        // the envelope address.
        const size_t open = piece.rfind('<');
        if (open != std::string::npos && open > 0 && piece.find('>', open) != std::string::npos) {
            piece = piece.substr(open, piece.find('>', open) - open + 1);
        }
        if (piece.front() != '<') {
            piece.insert(0, 1, '<');
        }
        if (piece.back() != '>') {
            piece += '>';
        }
        if (recipients != nullptr) {
            recipients->push_back(piece);
        }
        rewritten += piece;
        if (i + 1 < pieces.size()) {
            rewritten += ',';
        }
    }
    if (!text->empty() && text->back() == ',') {
        return;
    }
    *text = rewritten;
}

std::string TEmailQueryGenerator::EncodeQuotedPrintable(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    uint32_t column = 0;
    for (unsigned char c : text) {
        if (c != '\n' && column >= 70) {
            out += "=\r\n";
            column = 0;
        }
        if ((c >= 33 && c <= 126 && c != '=') || c == '\r' || c == '\n') {
            out += static_cast<char>(c);
            column += 1;
        } else {
            out += '=';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
            column += 3;
        }
    }
    return out;
}

std::string TEmailQueryGenerator::EncodeBody(const std::string& body, const std::string& charset,
                                             const std::string& wrap) {
    std::string text = body;
    LineEndsToCr(&text);
    const bool ascii = EqualsNoCase(charset, "us-ascii");
    if (ascii) {
        text = Wrap(text, wrap);
    }
    ReplaceAll(&text, "\r", "\r\n");
    if (!ascii) {
        text = EncodeQuotedPrintable(text);
    }
    DoubleLeadingDots(&text);
    return text;
}

std::string TEmailQueryGenerator::LookupContentType(const std::string& extension,
                                                    const char* typesFile) {
    const std::string fallback = "application/octet-stream";
    if (extension.size() < 2 || extension[0] != '.') {
        return fallback;
    }
    const CText wanted(extension.c_str() + 1);
    std::ifstream in(typesFile);
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string type;
        if (!(words >> type)) {
            continue;
        }
        for (std::string word; words >> word;) {
            // The last listing of an extension wins, as the usual readers of the file do.
            if (CText(word.c_str()).CompareNoCase(wanted) == 0) {
                found = type;
            }
        }
    }
    if (found.empty() || found.size() > kContentTypeRoom) {
        return fallback;
    }
    return found;
}

void TEmailQueryGenerator::Expand(std::string* text, bool encodeHtml, int32_t displayText) {
    if (request_ == nullptr || text->empty()) {
        return;
    }
    CText expanded;
    expanded.AssignBytes(text->data(), static_cast<uint32_t>(text->size()));
    request_->ExpandMetaTags(&expanded, {.encodeHtml = encodeHtml, .displayText = displayText});
    *text = AsString(expanded);
}

std::string TEmailQueryGenerator::ExpandHeaderLines(std::string text) {
    LineEndsToCr(&text);
    // The author's line ends cross the expansion as a mark no output can hold, so that every
    // line end left after it came from a tag (without a mark, every line end becomes a blank).
    std::string mark;
    const bool marked = MakeLineEndMark(&mark);
    if (marked) {
        ReplaceAll(&text, "\r", mark);
    }
    Expand(&text, false, 1);
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    if (marked) {
        ReplaceAll(&text, mark, "\r");
    }
    // An empty line would end the headers.
    std::string lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\r', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            if (!lines.empty()) {
                lines += '\r';
            }
            lines.append(text, start, end - start);
        }
        start = end + 1;
    }
    return lines;
}

void TEmailQueryGenerator::FailAttachment(const std::string& detail) {
    attachments_.clear();
    if (request_ != nullptr) {
        const CText text(detail.c_str());
        request_->ReportError(kMailBadAttachment, &text);
    }
}

bool TEmailQueryGenerator::CollectPath(const std::string& entry) {
    CText path(entry.c_str());
    std::string root;
    if (request_ != nullptr) {
        request_->ResolveAppFilePath(path);
        root = AllowedRoot(request_);
    }
    std::string native;
    if (path.IsEmpty() || !ConfineToRoot(AsString(path), root, &native)) {
        FailAttachment(entry + "; Error Code: " + std::to_string(EACCES));
        return false;
    }
    FILE* file = std::fopen(native.c_str(), "rb");
    if (file == nullptr) {
        FailAttachment(native + "; Error Code: " + std::to_string(errno));
        return false;
    }
    std::fclose(file);
    attachments_.push_back(native);
    return true;
}

bool TEmailQueryGenerator::CollectAttachment(std::string entry, uint32_t position) {
    Expand(&entry, false, 0);
    const size_t marker = entry.find("@__REF");
    if (marker != std::string::npos) {
        std::unique_ptr<Variable> variable;
        if (marker == 1 && request_ != nullptr) {
            variable.reset(request_->GetObjectByReference(CText(entry.c_str())));
        }
        auto* array = dynamic_cast<Array*>(variable.get());
        if (array == nullptr) {
            FailAttachment("Invalid attachment at item " + std::to_string(position + 1) + ".");
            return false;
        }
        for (uint32_t r = 1; r <= array->GetRows(); ++r) {
            for (uint32_t c = 1; c <= array->GetColumns(); ++c) {
                const char* data = static_cast<const char*>(array->GetElementData(r, c));
                const uint32_t length = array->GetElementLength(r, c);
                if (data != nullptr && length > 0 && !CollectPath(std::string(data, length))) {
                    return false;
                }
            }
        }
        return true;
    }
    if (entry.empty()) {
        if (request_ != nullptr && request_->GetLoggingLevel() > 1) {
            const std::string line = "[Warning] No attachment path was given for file " +
                                     std::to_string(position + 1) + ".";
            request_->WriteDebugLine(CText(line.c_str()));
        }
        return true;
    }
    return CollectPath(entry);
}

bool TEmailQueryGenerator::AppendAttachmentPart(const std::string& path) {
    const std::string separator = std::string("\r\n--") + kMailBoundary + "\r\n";
    message_ += separator;
    displayText_ += separator;
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string type =
        LookupContentType(dot == std::string::npos ? std::string() : name.substr(dot));
    std::string headers = "Content-Type: " + type;
    if (type.size() >= 4 && EqualsNoCase(type.substr(0, 4), "text")) {
        headers += "; charset=\"" + charset_ + "\"";
    }
    headers +=
        "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
        "filename=\"" +
        name + "\"\r\n\r\n";
    message_ += headers;
    displayText_ += headers + path;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        FailAttachment(path + "; Error Code: " + std::to_string(errno));
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, &std::fclose);
    // Whole lines per block, encoded straight into the message.
    std::vector<char> block(kAttachmentBlock);
    int readError = 0;
    while (true) {
        errno = 0;
        const size_t got = std::fread(block.data(), 1, block.size(), file);
        readError = errno;
        if (got > 0) {
            const size_t old = message_.size();
            message_.resize(old + Base64EncodedSize(got));
            message_.resize(old + EncodeBase64(block.data(), got, message_.data() + old));
        }
        if (got < block.size()) {
            break;
        }
    }
    if (std::ferror(file) != 0) {
        // A file that cannot be read whole fails the message, never leaving an empty part.
        FailAttachment(path + "; Error Code: " + std::to_string(readError != 0 ? readError : EIO));
        return false;
    }
    return true;
}

void TEmailQueryGenerator::Generate() {
    message_.clear();
    displayText_.clear();
    recipients_.clear();
    attachments_.clear();
    if (mailSpec_ == nullptr) {
        return;
    }
    try {
        if (request_ != nullptr) {
            CText value;
            request_->GetFeatureSwitch("mailSwitch", value);
            if (!value.IsEmpty() && value.CompareNoCase(CText("on")) != 0) {
                request_->ReportError(kFeatureDisabled, "email action not available");
                return;
            }
        }
        CText configured;
        GetVariableText(request_, "mailServer", "", &configured, 0);
        server_ = AsString(configured);
        GetVariableText(request_, "mailPort", "", &configured, 0);
        port_ = AsString(configured);
        if (port_.empty()) {
            port_ = "25";
        }
        GetVariableText(request_, "mailDefaultFrom", "", &configured, 0);
        from_ = AsString(configured);
        std::string actionFrom = AsString(mailSpec_->from);
        Expand(&actionFrom, false, 1);
        if (!actionFrom.empty()) {
            from_ = actionFrom;
        }
        if (from_.empty()) {
            if (request_ != nullptr) {
                request_->ReportError(kMailNoSender);
            }
            return;
        }
        if (HasLineEnd(from_)) {
            if (request_ != nullptr) {
                const CText detail(from_.c_str());
                request_->ReportError(kMailBadSender, &detail);
            }
            return;
        }
        const std::string date = FormatDate(std::time(nullptr));
        to_ = AsString(mailSpec_->to);
        cc_ = AsString(mailSpec_->cc);
        bcc_ = AsString(mailSpec_->bcc);
        subject_ = AsString(mailSpec_->subject);
        Expand(&to_, false, 1);
        Expand(&cc_, false, 1);
        Expand(&bcc_, false, 1);
        Expand(&subject_, false, 1);
        for (const std::string* list : {&to_, &cc_, &bcc_}) {
            if (HasLineEnd(*list)) {
                if (request_ != nullptr) {
                    const CText detail(list->c_str());
                    request_->ReportError(kMailNoRecipient, &detail);
                }
                return;
            }
        }
        for (char& c : subject_) {
            if (c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        contentType_ = AsString(mailSpec_->contentType);
        Expand(&contentType_, false, 1);
        if (contentType_.empty()) {
            contentType_ = "text/plain";
        }
        charset_ = AsString(mailSpec_->characterSet);
        Expand(&charset_, false, 1);
        if (charset_.empty()) {
            charset_ = "us-ascii";
        }
        // These two reach header lines too; a line end there would start a header of its own.
        if (HasLineEnd(contentType_) || HasLineEnd(charset_)) {
            for (std::string* text : {&contentType_, &charset_}) {
                for (char& c : *text) {
                    if (c == '\r' || c == '\n') {
                        c = ' ';
                    }
                }
            }
        }
        body_ = AsString(mailSpec_->body);
        Expand(&body_, EqualsNoCase(contentType_, "text/html"), 1);
        // A body of 8-bit text goes in a set that holds it, named as such; an ASCII one keeps
        // the declared set as it is.
        std::string bodyCharset = charset_;
        if (!IsAscii(body_)) {
            const OutgoingCharset outgoing(body_, charset_);
            bodyCharset = outgoing.Name();
            body_ = outgoing.Convert(body_);
        }
        transferEncoding_ = EqualsNoCase(bodyCharset, "us-ascii") ? "7bit" : "quoted-printable";
        const std::string wrap = AsString(mailSpec_->wrap);
        customHeader_ = ExpandHeaderLines(AsString(mailSpec_->customHeader));
        if (customHeader_.size() > kCustomHeaderRoom) {
            if (request_ != nullptr) {
                request_->ReportError(kMailHeaderTooLong);
            }
            customHeader_.resize(kCustomHeaderRoom - 1);
            if (customHeader_.back() == '\r') {
                customHeader_.pop_back();  // its line end would leave an empty line
            }
        }
        std::vector<std::string> fields;
        std::string refused;
        if (!GatherHeaderFields(customHeader_, &fields, &refused)) {
            if (request_ != nullptr) {
                const std::string detail =
                    "A line of the custom header is not a header field (name: value): " + refused;
                request_->ReportError(kMailSendFailed, detail.c_str());
            }
            return;
        }
        customHeader_.clear();
        for (const std::string& field : fields) {
            const size_t colon = field.find(':');
            customHeader_ +=
                FoldHeader(field.substr(0, colon + 1) +
                           EncodeHeaderText(field.substr(colon + 1), charset_, false)) +
                "\r\n";
        }
        for (uint32_t i = 0; i < mailSpec_->attachments.GetCount(); ++i) {
            const CText* entry = mailSpec_->attachments.GetTextAt(i);
            if (entry == nullptr || entry->IsEmpty()) {
                continue;
            }
            if (!CollectAttachment(AsString(*entry), i)) {
                return;
            }
        }
        message_ = FoldHeader("Subject: " + EncodeHeaderText(subject_, charset_, true)) +
                   "\r\nDate: " + date + "\r\n" +
                   FoldHeader("From: " + EncodeAddressList(from_, charset_)) + "\r\n" +
                   FoldHeader("To: " + EncodeAddressList(to_, charset_)) + "\r\n" +
                   FoldHeader("CC: " + EncodeAddressList(cc_, charset_)) + "\r\n";
        RewriteAddressList(&from_, nullptr);
        RewriteAddressList(&to_, &recipients_);
        RewriteAddressList(&cc_, &recipients_);
        RewriteAddressList(&bcc_, &recipients_);
        if (recipients_.empty()) {
            if (request_ != nullptr) {
                request_->ReportError(kMailNoRecipient);
            }
            return;
        }
        std::string mailer = "Corvane 5.5 Version <@VERSION>";
        Expand(&mailer, false, 1);
        for (char& c : mailer) {
            if (c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        mailer = FoldHeader("X-Mailer: " + EncodeHeaderText(mailer, charset_, false));
        const std::string partType =
            "Content-Type: " + contentType_ + "; charset=\"" + bodyCharset +
            "\"\r\nContent-transfer-encoding: " + transferEncoding_ + "\r\n";
        const std::string body = EncodeBody(body_, bodyCharset, wrap);
        if (attachments_.empty()) {
            message_ +=
                "Mime-Version: 1.0\r\n" + partType + mailer + "\r\n" + customHeader_ + "\r\n";
            // Every header line that begins with a dot is doubled, whatever the charset: an
            // undoubled "." line would end the message inside its headers and make the rest
            // SMTP commands.
            DoubleLeadingDots(&message_);
            displayText_ = message_;
            message_ += body;
            return;
        }
        message_ += std::string("Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"") +
                    kMailBoundary + "\"\r\n" + mailer + "\r\n" + customHeader_ + "\r\n--" +
                    kMailBoundary + "\r\n" + partType + "\r\n";
        DoubleLeadingDots(&message_);
        displayText_ = message_ + "\r\n";
        message_ += body + "\r\n";
        const std::vector<std::string> paths = attachments_;
        // Room for every part at once: Base64 takes 78 characters per 57 bytes.
        size_t room = message_.size() + 256 * paths.size();
        for (const std::string& path : paths) {
            std::error_code error;
            const uintmax_t size = std::filesystem::file_size(path, error);
            room += error ? 0 : static_cast<size_t>(size / 57 + 1) * 78;
        }
        message_.reserve(room);
        for (const std::string& path : paths) {
            if (!AppendAttachmentPart(path)) {
                message_.clear();
                return;
            }
        }
        const std::string closing = std::string("\r\n--") + kMailBoundary + "--\r\n";
        message_ += closing;
        displayText_ += closing;
    } catch (const std::bad_alloc&) {
        message_.clear();
        recipients_.clear();
        FailAttachment("not enough memory for the message");
    }
}

int16_t TEmailQueryGenerator::Execute() {
    auto* source = dynamic_cast<TEmailDataSource*>(dataSource_);
    if (source == nullptr) {
        return kDataSourceGeneralError;
    }
    return source->ExecuteFor(this);
}

void TEmailQueryGenerator::GetText(CText* out) {
    if (out == nullptr) {
        return;
    }
    const std::string text =
        "Server: " + server_ + " Port: " + port_ + " Message: [" + displayText_ + "]";
    out->AssignBytes(text.data(), static_cast<uint32_t>(text.size()));
}

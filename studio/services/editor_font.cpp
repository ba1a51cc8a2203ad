/*
 * Reads the stored editor font and swaps its face for one the desktop can show. ReadEditorFont
 * passes the stored name through ShownEditorFace, which chooses among the cached fixed-pitch
 * faces. The size is kept raw, and PointSize converts it on request.
 */
#include "studio/services/editor_font.h"

#include <cstdlib>

#include "platform/win32/font_faces.h"
#include "studio/dialogs/core/options_rules.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"

namespace corvane::shell {

namespace {

constexpr char kTextOptions[] = "TextOptions";

}  // namespace

int EditorFont::PointSize() const {
    if (size == 0)
        return 10;
    // -240 is twips and gives 12; -12 is above the -40 limit, so only its sign is dropped, also
    // giving 12.
    return std::abs(size <= -40 ? -size / 20 : size);
}

const std::vector<std::string>& FixedPitchFaces() {
    static const std::vector<std::string> faces = corvane::gdi::FixedPitchFaceNames();
    return faces;
}

CString ShownEditorFace(const CString& fontName) {
    std::vector<CString> faces;
    for (const std::string& face : FixedPitchFaces())
        faces.emplace_back(face.c_str());
    const int entry = corvane::dialogs::ChooseFaceEntry(faces, fontName);
    return entry >= 0 ? faces[static_cast<size_t>(entry)] : CString();
}

EditorFont ReadEditorFont() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    EditorFont font;
    CString stored;
    profile.GetString(kTextOptions, "FontName", kDefaultEditorFace, stored);
    font.face = ShownEditorFace(stored);
    if (font.face.IsEmpty())
        font.face = stored;
    // A failed read leaves size at 0, which PointSize answers as 10.
    DWORD value = 0;
    if (profile.GetDword(kTextOptions, "FontSize", 10, &value))
        font.size = static_cast<LONG>(value);
    return font;
}

}  // namespace corvane::shell

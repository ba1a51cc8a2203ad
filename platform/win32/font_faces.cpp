/*
 * Queries fontconfig for monospaced fonts and copies out each distinct family name before the
 * query's objects are freed; if the configuration cannot be loaded, the list is empty.
 */
#include "platform/win32/font_faces.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace corvane::gdi {

std::vector<std::string> FixedPitchFaceNames() {
    std::vector<std::string> names;
    // A configuration of its own, so it has to be destroyed at the end.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return names;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        // Copied because the string belongs to the font set destroyed below.
        const std::string name(reinterpret_cast<const char*>(family));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    if (fonts != nullptr)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return names;
}

}  // namespace corvane::gdi

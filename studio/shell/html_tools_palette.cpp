/*
 * Adapts the text editor's tools cache to the shell's palette interface: a load reads the file at
 * the path set before it, and callers then fetch tool texts by index. Load failures end as a log
 * line and a FALSE result instead of an exception.
 */
#include "studio/shell/html_tools_palette.h"

#include <exception>
#include <string>

#include "foundation/log.h"
#include "studio/services/html_tools_cache.h"
#include "studio/texteditor/core/html_tools_cache.h"
#include "studio/texteditor/core/snippet_cache.h"

namespace corvane::shell {
namespace {

class CHtmlToolsPalette : public CHtmlToolsCacheBase {
public:
    void SetPath(LPCSTR lpszPath) override { m_cache.SetPath(CText(lpszPath)); }

    BOOL Load() override {
        std::string reason;
        try {
            m_cache.Load();
            return TRUE;
        } catch (uint16_t status) {
            // The cache throws plain numbers as well as exceptions, so the thrown type picks the
            // wording of the reason.
            reason = "cannot be read (status " + std::to_string(status) + ")";
        } catch (ErrorCode code) {
            reason = "is no HTML tools file (code " + std::to_string(code) + ")";
        } catch (const std::exception& error) {
            reason = error.what();
        }
        // Drops whatever a load that threw partway had stored, so no half-read set stays in use.
        m_cache.DeleteTools();
        LogLine("HTMLTOOLS", "%s %s", TextOrEmpty(m_cache.GetPath()), reason.c_str());
        return FALSE;
    }

    int GetToolCount() const override { return m_cache.GetToolCount(); }

    CString GetToolText(int index) const override {
        const HTMLTool* tool = m_cache.GetTool(index);
        // An index without a tool gives an empty string.
        return tool != nullptr ? CString(tool->text.c_str()) : CString();
    }

private:
    HTMLToolsCache m_cache;
};

}  // namespace

std::unique_ptr<CHtmlToolsCacheBase> CreateHtmlToolsCache() {
    return std::make_unique<CHtmlToolsPalette>();
}

}  // namespace corvane::shell

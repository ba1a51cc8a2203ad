#include "studio/shell/core/studio_code_page.h"

BOOL IsMultibyteCodePage() {
    // The studio's texts are Windows-1252 bytes whatever the desktop's locale (Qt sets the C
    // library's locale from the environment, often UTF-8): no text routine of the studio ever
    // meets a lead byte.
    return FALSE;
}

/*
 * Supplies the run-time class definitions that the grid records' DECLARE_DYNAMIC lines require.
 */
#include "studio/editors/core/editor_records.h"

IMPLEMENT_DYNAMIC(CExpressionInfo, CObject)
IMPLEMENT_DYNAMIC(TExternalParam, CObject)
IMPLEMENT_DYNAMIC(CFilenameItem, CObject)

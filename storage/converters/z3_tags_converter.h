#pragma once
// CZ3TagsConverter rewrites meta tags of the version-2 syntax into the current syntax inside any
// text (positional arguments become named attributes, tags and variables take their new names,
// conditions are quoted, quotes inside quoted values become <@SQ> and <@DQ>), and then rewrites
// references to version-2 query documents (name.qry) into application-file references
// (name.zaf). The Convert Text File command runs it over whole files; the document converter over
// every text of an older application file.
//
// One converter serves one conversion on one thread; SetColumns may change between texts.

#include <cstdint>
#include <memory>

#include "foundation/text.h"
#include "model/property_search.h"
#include "storage/converters/converter.h"

class CSearchColumnArray;

class CZ3TagsConverter : public CConverter {
public:
    explicit CZ3TagsConverter(MessageQueue* queue);
    ~CZ3TagsConverter() override;

    // Converts the text in place; always 0.
    virtual int32_t Convert(CText* text);
    // The selected columns of the search action whose texts are converted next (resolves
    // <@COL n>); null for none. Not owned.
    virtual void SetColumns(CSearchColumnArray* columns);

    // Replaces the version-2 special variable names (doc$globalKey, ...) by their current names,
    // ignoring case; true when the name changed.
    static bool MapSpecialVariables(CText& name);
    // "abc"* becomes "abc*" (likewise with single quotes); true when the value changed.
    static bool MoveWildcardIntoQuotes(CText& value);

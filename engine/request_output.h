#pragma once
// What the output tags and the result-navigation tags write for a request: a variable's short
// display form for the debug trace, a variable's value as page text (an array laid out with its
// six separators, an XML document or a selection of it, an object's marker), and the small form
// that posts back to the running application file for the next batch of results.
//
// Each call uses only the request it is given, on that request's thread.

#include <cstdint>

#include "foundation/text.h"

class CTagIterator;
class TQueryThread;
class Variable;

// "[Array:RxC]" for an array, "[DOM]" for a document, "[Object: TEXT]" for an object
// reference, "[Object: NULL]" for a null object, else a scalar's bytes. False, and out
// untouched, for a variable of any other kind.
bool FormatVariableForDisplay(const Variable& variable, CText* out);

// Replaces the text (the variable's value as a reference, which may carry an ELEMENT selector
// in its "@__REF" tag) by the variable's display value. The array separators APREFIX, ASUFFIX,
// RPREFIX, RSUFFIX, CPREFIX and CSUFFIX come from the default scope, overridden by the tag's
// attributes of those names; the tag may be null. Array cells are written HTML-encoded.
// Leaves the text alone when the request has no server, the variable is not found or its
// document is no longer live; a selector that cannot be read reports -903 and leaves it too.
void RenderVariable(TQueryThread* request, const CTagIterator* tag, const CText& name,
                    const CText& scope, CText* text);

// The label of a navigation button: the page's label with its first integer conversion
// (flags, a width and a precision of at most two digits each, a length modifier, then d, i, u,
// o, x or X) filled with `value`; "%%" gives one "%". Every other "%" is written as it stands,
// so a label can never make the formatter read an argument it was not given.
void FormatNavigationLabel(const CText& labelFormat, int32_t value, CText* out);

// <FORM METHOD=POST ACTION="SCRIPT FILE?PARAM=2[&EXTRA]"><INPUT TYPE=SUBMIT VALUE="LABEL">
// (or TYPE=IMAGE SRC="URL" VALUE="LABEL" when an image is given), the trailing HTML and
// </FORM>; the label is FormatNavigationLabel of labelFormat with 0.
void BuildNavigationForm(TQueryThread* request, CText* out, const CText& labelFormat,
                         const CText& parameterName, const CText& extraArguments,
                         const CText& trailingHtml, const CText& imageUrl);

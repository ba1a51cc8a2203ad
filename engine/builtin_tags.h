#pragma once
// The handlers of the engine's built-in tags, each with the contract of TagHandler
// (tag_handlers.h). The handler table and the name map refer to them.

#include <cstdint>

#include "foundation/text.h"

class CTagIterator;
class TQueryThread;
class VariableAttributes;

// Date and time tags (date_tags.cpp).
bool CurrentDateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CurrentTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CurrentTimestampTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DateDiffTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DaysTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DateToSecsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TimeToSecsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TsToSecsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DsDateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DsTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DsTimestampTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsDateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsTimestampTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool FormatTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ToGmtTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SecsToDateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SecsToTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                          int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SecsToTsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Calculation, inclusion, conditions and loop control (control_tags.cpp).
bool CalcTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IncludeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IfTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                  int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CommentTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DebugTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ExitTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool BreakTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ContinueTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// String functions (string_tags.cpp).
bool LengthTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool OmitTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool KeepTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool UpperTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LowerTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LeftTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool RightTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SubstringTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ReplaceTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LocateTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool TrimTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool RTrimTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool LTrimTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool UrlEncodeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool HtmlTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool RandomTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                      int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool AsciiTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CharTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool IsNumTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool SqTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                  int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool DqTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                  int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool BsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                  int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool CrlfTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Array stacks and queues, and array construction (array_tags.cpp).
bool PushTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool PopTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool UnshiftTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                       int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ShiftTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);
bool ArrayTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool* sqlEncode, TQueryThread* request);

// Builds the array that an @ARRAY tag (or an assignment's ARRAY value) describes and stores it
// under the name and scope ("scope$name" names its own scope); the output becomes the stored
// array's reference. False, with nothing created, on any error (reported on the request).
bool BuildArrayFromTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                       const CText& name, const CText& scope, const VariableAttributes* attributes);

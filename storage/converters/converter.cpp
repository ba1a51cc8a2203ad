/*
 * Forwards a conversion note to the caller's queue, or drops it when queue or services are
 * missing.
 */
#include "storage/converters/converter.h"

#include "storage/converters/conversion_services.h"

void CConverter::Report(int32_t code, CText message, uint32_t extra) {
    if (queue_ == nullptr)
        return;
    if (IConversionServices* services = GetConversionServices())
        services->PostMessage(*queue_, kConversionNoteKind, code, message, extra);
}

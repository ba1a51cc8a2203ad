// The method-cache entries shared by the handler plug-ins are compiled into each module, as a
// shipped plug-in carries the code it links; this unit brings them into beanlink.
#include "handlers/common/method_cache.cpp"  // NOLINT(bugprone-suspicious-include)

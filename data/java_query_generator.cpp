/*
 * Turns the specification of a Java action into finished texts and passes them on. Generate has to
 * run first: it checks the switches, expands the texts and fills the path, host, port and
 * arguments. Execute then hands the generator itself to TJavaDataSource, which reads those fields
 * through the getters.
 */
#include "data/java_query_generator.h"

#include <new>

#include "data/java_data_source.h"
#include "engine/query_thread.h"
#include "model/java_action.h"

namespace {

constexpr int32_t kFeatureDisabled = -401;

// An empty switch leaves the feature on; any text but "on" turns it off.
bool SwitchAllows(TQueryThread* request, const char* key) {
    CText value;
    request->GetFeatureSwitch(key, value);
    return value.IsEmpty() || value.CompareNoCase(CText("on")) == 0;
}

}  // namespace

// --- JArgumentArray ---

JArgumentArray::~JArgumentArray() {
    // Must happen in this destructor: once the base destructor runs, a virtual call no longer
    // reaches the DeleteObject override below.
    DeleteAll();
}

void JArgumentArray::DeleteObject(void* object) {
    delete static_cast<CText*>(object);
}

bool JArgumentArray::AddArgument(const CText& text) {
    auto* copy = new (std::nothrow) CText(text);
    if (copy == nullptr) {
        return false;
    }
    // A negative answer means the array did not take the copy, so it is still owned here and must
    // be freed.
    if (AddObject(copy) < 0) {
        delete copy;
        return false;
    }
    return true;
}

const CText& JArgumentArray::GetArgumentText(uint32_t index) const {
    return *static_cast<const CText*>(GetObjectAt(index));
}

const char* JArgumentArray::GetArgument(uint32_t index) const {
    return TextOrEmpty(GetArgumentText(index));
}

// --- TJavaQueryGenerator ---

TJavaQueryGenerator::TJavaQueryGenerator(TQueryThread* request,
                                         TJavaQuerySpecification* specification,
                                         TDataSource* dataSource)
    : TQueryGenerator(request, specification, dataSource), javaSpec_(specification) {}

TJavaQueryGenerator::~TJavaQueryGenerator() = default;

void TJavaQueryGenerator::Expand(CText* text) {
    if (request_ != nullptr) {
        request_->ExpandMetaTags(*text, {.displayText = 1});
    }
}

void TJavaQueryGenerator::Generate() {
    if (javaSpec_ == nullptr) {
        return;
    }
    if (request_ != nullptr &&
        (!SwitchAllows(request_, "javaSwitch") || !SwitchAllows(request_, "externalSwitch"))) {
        request_->ReportError(kFeatureDisabled, "Java action is not available");
        return;
    }
    targetPath_.AssignText(javaSpec_->className);
    // Expanded before ResolveAppFilePath, so that the path is resolved from its final text.
    Expand(&targetPath_);
    if (request_ != nullptr) {
        request_->ResolveAppFilePath(targetPath_);
    }
    isBean_ = javaSpec_->type == kJavaTypeBean;
    CText host(javaSpec_->host);
    Expand(&host);
    if (!host.IsEmpty()) {
        serverHost_.AssignText(host);
    }
    CText port(javaSpec_->port);
    Expand(&port);
    // An empty text after expansion leaves the earlier port in place, as with the host above.
    if (!port.IsEmpty()) {
        serverPort_.AssignText(port);
    }
    // Emptied first, so that a second Generate does not append the arguments again.
    arguments_.DeleteAll();
    for (uint32_t i = 0; i < javaSpec_->GetArgumentCount(); ++i) {
        CText argument(javaSpec_->GetArgument(i));
        Expand(&argument);
        arguments_.AddArgument(argument);
    }
}

int16_t TJavaQueryGenerator::Execute() {
    auto* source = dynamic_cast<TJavaDataSource*>(dataSource_);
    if (source == nullptr) {
        return kDataSourceGeneralError;
    }
    return source->ExecuteFor(this);
}

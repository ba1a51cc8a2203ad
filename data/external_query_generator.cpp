/*
 * Turns an action's parameters into an expanded list of its own and runs the external library data
 * source with it. Generate must come before Execute and GetText, since both read that list and not
 * the specification.
 */
#include "data/external_query_generator.h"

#include <new>

#include "data/external_data_source.h"
#include "engine/query_thread.h"
#include "model/external_actions.h"

TNTQueryGenerator::TNTQueryGenerator(TQueryThread* request, TNTQuerySpecification* specification,
                                     TDataSource* dataSource)
    : TQueryGenerator(request, specification, dataSource), librarySpec_(specification) {}

TNTQueryGenerator::~TNTQueryGenerator() = default;

void TNTQueryGenerator::Generate() {
    if (!ExternalActionAllowed(request_)) {
        return;
    }
    if (librarySpec_ == nullptr) {
        return;
    }
    parameters_.Truncate(0);
    for (TDNode<TNTExternalParameter*>* node = librarySpec_->ParameterList().Head();
         node != nullptr; node = node->next) {
        if (node->data == nullptr) {
            continue;
        }
        // Expansion writes into the value, so it works on a copy and not on the specification's
        // parameter.
        auto* copy = new (std::nothrow) TNTExternalParameter(*node->data);
        if (copy == nullptr) {
            continue;
        }
        if (!copy->value.IsEmpty() && request_ != nullptr) {
            request_->ExpandMetaTags(copy->value, {.encodeHtml = true, .displayText = 1});
        }
        // Append returns 0 when the list has taken the copy; otherwise the copy is still this
        // method's to free.
        if (parameters_.Append(copy) != 0) {
            delete copy;
        }
    }
}

int16_t TNTQueryGenerator::Execute() {
    // The cast gives null for a missing data source as well as for one of another type, so both
    // end in the same error.
    auto* source = dynamic_cast<TNTDataSource*>(dataSource_);
    if (source == nullptr) {
        return kDataSourceGeneralError;
    }
    return source->ExecuteFor(&parameters_);
}

void TNTQueryGenerator::GetText(CText* out) {
    if (out == nullptr) {
        return;
    }
    for (TDNode<TNTExternalParameter*>* node = parameters_.Head(); node != nullptr;
         node = node->next) {
        if (node->data != nullptr) {
            out->AppendText(node->data->value);
            out->AppendString("; ");
        }
    }
}

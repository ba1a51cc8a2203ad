// The request as the class-file object handler sees it: class files through the server's document
// cache, instance scopes in the shared store, and method calls run in this request between a
// saved and a restored call frame.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/class_file_handler.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_threads.h"
#include "metaobj/items.h"
#include "storage/class_definitions.h"

namespace {

std::atomic<uint32_t> gMethodCalls{0};

IClassFileRequest* FindCurrentRequest() {
    return dynamic_cast<TQueryThread*>(FindCurrentThread());
}

// Handlers find the request of their thread from the first request made on.
struct FinderInstaller {
    FinderInstaller() { SetClassFileRequestFinder(&FindCurrentRequest); }
};

}  // namespace

void TQueryThread::InstallClassFileRequestFinder() {
    static FinderInstaller installed;
}

void TQueryThread::GetClassSearchPath(CText& out) {
    out.Clear();
    if (serverContext_ != nullptr &&
        serverContext_->LookupVariableText(this, "ZCFSearchPath", "", &out, 0) != 0) {
        out.Clear();
    }
}

TZeltaFile* TQueryThread::OpenClassFile(const CText& path) {
    return serverContext_ != nullptr ? serverContext_->GetDocument(path, this) : nullptr;
}

IClassFileRequest::ClassFileRelease TQueryThread::GetClassFileRelease() {
    // The server outlives its requests and every scope that holds an object.
    TServerContext* server = serverContext_;
    return [server](TZeltaFile* file) {
        if (server != nullptr) {
            server->ReleaseDocument(file);
        }
    };
}

void TQueryThread::CreateInstanceScope(const CText& scope) {
    if (serverContext_ != nullptr) {
        serverContext_->CreateInstanceScope(scope);
    }
}

void TQueryThread::PurgeInstanceScope(const CText& scope) {
    if (serverContext_ != nullptr) {
        serverContext_->PurgeInstanceScope(scope);
    }
}

bool TQueryThread::RunMethod(TZCFObject& handler, MetaObj::CMetaObjectItem** result) {
    if (result != nullptr) {
        *result = nullptr;
    }
    TZCFObject::CallFrame* call = handler.GetCurrentFrame();
    if (call == nullptr || call->method == nullptr || serverContext_ == nullptr) {
        return false;
    }
    TMethodDef& method = *call->method;
    TCallFrame* frame = SaveCallFrame();
    instanceKey_.AssignText(handler.GetInstanceScope());
    // Each call has method variables of its own, also when calls nest or requests run at once.
    char key[48];
    std::snprintf(key, sizeof key, "MTH@%X.%X", static_cast<unsigned>(requestNumber_),
                  static_cast<unsigned>(gMethodCalls.fetch_add(1) + 1));
    methodKey_.AssignString(key);
    currentObject_ = &handler;
    runningMethods_.push_back(&handler);

    const CText methodScope("method");
    for (uint32_t i = 0; i < call->parameterCount; ++i) {
        const TParamDef* parameter = method.GetParameter(i);
        MetaObj::CMetaObjectItem* argument = call->arguments[i];
        if (parameter == nullptr || argument == nullptr ||
            call->directions[i] == MetaObj::kOutBound) {
            continue;
        }
        CWideString value;
        argument->GetValueText(value);
        const char* bytes = value.GetNarrow() != nullptr ? value.GetNarrow() : "";
        serverContext_->AssignBytes(this, parameter->name, methodScope, bytes,
                                    static_cast<uint32_t>(std::strlen(bytes)), nullptr);
    }

    RunClassMethod(&handler, &method);
    const bool succeeded = GetErrorCount() == 0;

    for (uint32_t i = 0; i < call->parameterCount; ++i) {
        const TParamDef* parameter = method.GetParameter(i);
        MetaObj::CMetaObjectItem* argument = call->arguments[i];
        if (parameter == nullptr || argument == nullptr ||
            call->directions[i] == MetaObj::kInBound) {
            continue;
        }
        CText value;
        CText scope(methodScope);
        if (serverContext_->ReadVariableText(this, parameter->name, &scope, &value, nullptr,
                                             nullptr) == 0) {
            argument->SetValueText(CWideString(TextOrEmpty(value)));
        }
    }
    if (result != nullptr && !method.returnValueName.IsEmpty()) {
        // The body leaves its result wherever its assignments put it: looked up as any name.
        CText value;
        CText scope;
        if (serverContext_->ReadVariableText(this, method.returnValueName, &scope, &value, nullptr,
                                             nullptr) == 0) {
            auto item = std::make_unique<MetaObj::CMetaObjectString>();
            item->SetValueText(CWideString(TextOrEmpty(value)));
            *result = item.release();
        }
    }

    serverContext_->PurgeVariables(this, CText(), methodScope);
    runningMethods_.pop_back();
    RestoreCallFrame(frame);
    return succeeded;
}

bool TQueryThread::HasMethodParameter(const CText& name) const {
    // The current object is only known for a handler while this request runs its call.
    if (runningMethods_.empty() || currentObject_ != runningMethods_.back()) {
        return false;
    }
    const TZCFObject* handler = runningMethods_.back();
    if (handler->GetState() != TZCFObject::kStateCallOpen &&
        handler->GetState() != TZCFObject::kStateCallDone) {
        return false;
    }
    return handler->HasArgument(name);
}

#pragma once
// Lends a connection a fresh array variable of the process store for one call that fills a
// result array (a catalogue read, a query of the SQL window). The array is taken back and the
// variable removed when the guard goes, also when the call throws, so that neither the
// connection nor the store keeps anything of the call.
//
// GUI thread only: the store's scratch names are shared by every caller of the same name.

#include "data/data_source.h"
#include "engine/process_variable_store.h"
#include "engine/variable.h"

class CScratchResultArray {
public:
    CScratchResultArray(TDataSource* connection, const char* name, const char* userKey)
        : m_pConnection(connection), m_name(name), m_userKey(userKey) {
        VariableStore& store = ProcessVariableStore();
        store.DeleteVariable(m_name, m_userKey);
        Variable* copy = nullptr;
        if (store.CreateArray(&copy, m_name, m_userKey, 0, 0) && copy != nullptr &&
            copy->GetKind() == Variable::kKindArray) {
            m_pArray = static_cast<Array*>(copy);
            m_pConnection->SetResultArray(m_pArray);
        } else {
            delete copy;
        }
    }
    CScratchResultArray(const CScratchResultArray&) = delete;
    CScratchResultArray& operator=(const CScratchResultArray&) = delete;
    ~CScratchResultArray() {
        m_pConnection->SetResultArray(nullptr);
        delete m_pArray;
        ProcessVariableStore().DeleteVariable(m_name, m_userKey);
    }

private:
    TDataSource* m_pConnection;
    const char* m_name;
    const char* m_userKey;
    Array* m_pArray = nullptr;
};

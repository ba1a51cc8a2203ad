#pragma once
// The fields of a data-source definition that the registry store keeps, as texts, so that two
// definitions compare field by field with readable failures.

#include <string>
#include <vector>

#include "studio/workspace/core/ds_pref.h"

namespace corvane::test {

inline std::vector<std::string> StoredFields(const CDSPref& p) {
    return {std::to_string(p.m_dwKind),
            p.m_strHost.Str(),
            p.m_strUID.Str(),
            p.m_strPWD.Str(),
            p.m_strDatabase.Str(),
            p.m_strDBUID.Str(),
            p.m_strDBPWD.Str(),
            p.m_strDBMSName.Str(),
            p.m_strSrvUID.Str(),
            p.m_strSrvPWD.Str(),
            p.m_strSrvDBUID.Str(),
            p.m_strSrvDBPWD.Str(),
            p.m_strSrvDBMSUID.Str(),
            p.m_strSrvDBMSPWD.Str(),
            p.m_strDeployName.Str(),
            p.m_strDeployDatabase.Str(),
            p.m_strDeployType.Str(),
            std::to_string(p.m_bAskEachTime),
            std::to_string(p.m_bSameAsDevelopment)};
}

}  // namespace corvane::test

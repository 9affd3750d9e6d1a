// The engine interface for the length of one operation of the resource code,
// when the interface exists. The caches never bring an engine interface into
// being and never keep one alive: without one, there is nothing to load into
// and nothing left to free.
#pragma once

#include "engine2d/TARN.h"
#include "engine2d/TARN_Impl.h"

namespace Tessarin {

class CEngineRef {
public:
    CEngineRef() : m_tarn(TARN_Impl::_Interface_Get() ? tarnCreate(TARN_VERSION) : nullptr) {}
    ~CEngineRef()
    {
        if (m_tarn)
            m_tarn->Release();
    }
    TARN* operator->() const { return m_tarn; }
    explicit operator bool() const { return m_tarn != nullptr; }

private:
    CEngineRef(const CEngineRef&) = delete;
    CEngineRef& operator=(const CEngineRef&) = delete;

    TARN* m_tarn;
};

}  // namespace Tessarin

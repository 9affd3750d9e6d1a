// Counted one-argument callbacks: what controls, composition sequences,
// notifications and the application's mouse tracking invoke.
#pragma once

#include "Tessarin/Core/RefCounter.h"

namespace Tessarin {

template <class T>
class CInvocationArg : public CRefCounter {
public:
    virtual ~CInvocationArg() {}
    // The object the callback acts on, used to find an observer's callbacks;
    // none for the callbacks of this program.
    virtual void* GetTarget() { return nullptr; }
    virtual void Invoke(T /*argument*/) {}
};

}  // namespace Tessarin

#pragma once

#include "system/EngineHooks.h"

// macOS asks nothing before the engine's start; after its stop, the memory
// the run freed goes back to the system.
class MacOSXEngineHooks : public EngineHooks
{
public:
    void beforeEngineStart() override {}
    void afterEngineStop() override;
};

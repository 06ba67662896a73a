#pragma once

// What the system does right before the engine starts and right after it
// stopped.
class EngineHooks
{
public:
    virtual ~EngineHooks() = default;

    virtual void beforeEngineStart() = 0;
    virtual void afterEngineStop() = 0;
};

#pragma once
#include "core/Lockable.h"

class HoldLock;

// The engine's ">HOLD:" pause. Any number of handlers may lock it; when the
// last lock goes, exactly one of abort() or release() is emitted.
class Hold : public Lockable
{
    Q_OBJECT

public:
    Hold(int number, QObject *parent);
    ~Hold() override;

    // A new active lock, owned by this hold.
    HoldLock *operator()();
    void holdRelease();
    int getNumber() const;
    // The seconds the engine would pause by itself before its next attempt
    // (its restart pause, a server's back-off); 0 when it names none.
    int enginePause() const { return m_enginePause; }
    void setEnginePause(int seconds) { m_enginePause = seconds; }

private:
    int m_number;
    int m_enginePause = 0;
};

/*
 * Empty base answers: no handler is installed and no left engine is ended.
 */
#include "system/EngineTermination.h"

void EngineTermination::installSigTermHandler()
{
}

void EngineTermination::addSigTermHandler(HandlerList &)
{
}

void EngineTermination::endLeftEngine(qint64, quint64)
{
}

#pragma once

#include <QString>
#include <QtGlobal>

// The names of the engines' channel sockets in the private folder
// (PrivateRuntimeDirectory):
// "<application>-<process>.<start>-<count>-<channel>". The process and its
// start (RunLeftovers::thisRunStarted) are those of the run that made the
// socket, so that no other channel of that run or of a running one has its
// name, and so that what a run that has ended left can be told from a
// running one's, also once another process has its id.
class ChannelSocketName
{
public:
    static QString make(const char *channel);
    // The run's process and start that a name make() gave names (the start
    // 0 in a name of an earlier build, which had none); false for any other name.
    static bool runOf(const QString &name, qint64 &pid, quint64 &started);
};

#pragma once

#include <QString>
#include <QtGlobal>

// The names of the engines' channel sockets in the private folder
// (PrivateRuntimeDirectory): "<application>-<process>-<count>-<channel>".
// The process is the one of the run that made the socket, so that no other
// channel of that run or of a running one has its name, and so that what a
// run that has ended left can be told from a running one's.
class ChannelSocketName
{
public:
    static QString make(const char *channel);
    // The process that a name make() gave names; 0 for any other name.
    static qint64 processOf(const QString &name);
};

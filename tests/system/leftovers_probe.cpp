// A run of the client cut short where a test chooses: it makes one kind of
// what a run killed at that moment leaves, says so on its standard output
// and goes on until it is killed. The first argument chooses:
//   channels  the engines' three channel sockets, one line with each path;
//   program   its bundle's transport started beside the engine, a line with
//             its process id;
//   engine    its bundle's OpenConnect engine, the same way (here a plain
//             child, where the client's is the helper become root);
//   staging   catalogue installs, one after the other.
// Its bundle's Helpers folder holds the two as copies of sleep.
#include "catalogue/ConfigZip.h"
#include "openvpn/EngineGate.h"
#include "system/RecordedProcess.h"

#include "ZipWriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <cstdio>

namespace {

int holdChannels(QCoreApplication &application)
{
    const EngineGate management("management");
    const EngineGate command("cmd_fd");
    const EngineGate commandWrite("cmd_fd_write");
    for (const EngineGate *gate : {&management, &command, &commandWrite})
        std::printf("%s\n", qPrintable(gate->path()));
    std::fflush(stdout);
    return application.exec();
}

int runProgram(QCoreApplication &application, const QString &name)
{
    RecordedProcess sleeper;
    sleeper.startRecorded(QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/") + name,
                          {QStringLiteral("600")});
    if (!sleeper.waitForStarted())
        return 1;
    std::printf("%lld\n", sleeper.processId());
    std::fflush(stdout);
    return application.exec();
}

// Enough members that an install keeps its staging folder for a while.
[[noreturn]] void installForEver()
{
    QList<ZipWriter::Member> members;
    for (int i = 0; i < 400; ++i)
        members.append({QStringLiteral("site-%1.conf").arg(i), QByteArray(2048, char('a' + i % 26))});
    const QByteArray zip = ZipWriter::write(members);
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex());
    for (int version = 1;; ++version)
        ConfigZip(zip, md5, version).execute();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvalVPN"));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("channels"))
        return holdChannels(application);
    if (mode == QLatin1String("program"))
        return runProgram(application, QStringLiteral("stunnel"));
    if (mode == QLatin1String("engine"))
        return runProgram(application, QStringLiteral("openconnect"));
    if (mode == QLatin1String("staging"))
        installForEver();
    std::fprintf(stderr, "usage: leftovers_probe channels|program|engine|staging\n");
    return 2;
}

/*
 * Runs the networksetup program and parses what it says about network services and their DNS
 * servers. executeTogether does the work: it starts one run per argument list at once through
 * ProgramWave, with a 30-second limit, and turns each run's status into an Outcome that holds
 * either the output or a NetworkSetupFailed. execute wraps a single run and throws its failure.
 * The query methods build argument lists, run them in one wave where they can, and pass the output
 * to the static parsers, which split it into lines through ProgramOutput.
 */
#include "system/NetworkSetup.h"

#include "system/NetworkSetupFailed.h"
#include "system/ProgramOutput.h"
#include "system/ProgramWave.h"
#include "system/SystemLogging.h"
#include "system/SystemPrograms.h"

#include <QDebug>
#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>

namespace {

// The limit for each run, passed to ProgramWave. The overLimit messages quote the same 30 seconds,
// so the two must change together.
constexpr int TimeoutSeconds = 30;

} // namespace

NetworkSetup::NetworkSetup()
    : NetworkSetup(SystemPrograms::networksetup())
{
}

NetworkSetup::NetworkSetup(const QString &program)
    : m_program(program)
{
}

NetworkSetup::~NetworkSetup() = default;

QList<NetworkSetup::Outcome> NetworkSetup::executeTogether(const QList<QStringList> &argumentLists, bool wantOutput)
{
    for (const QStringList &arguments : argumentLists)
        qCDebug(lcSystem).noquote() << "Starting networksetup" << arguments.join(' ');
    ProgramWave::Setup setup {m_program, QStringLiteral("networksetup"), TimeoutSeconds};
    setup.closeInput = true;
    setup.retainOutput = wantOutput;
    // ProgramWave calls this when a run passes the limit. It only logs; the status tells a run
    // that never started from one that is about to be killed.
    setup.overLimit = [](int, RunOutcome status) {
        if (status == RunOutcome::NotStarted)
            qCDebug(lcSystem) << "networksetup failed to start after 30 seconds";
        else
            qCDebug(lcSystem) << "networksetup did not finish after 30 seconds, it will be killed";
    };

    const QString hint =
        QStringLiteral("Please check that networksetup utility is correctly installed in your system.");
    QList<Outcome> outcomes;
    // Callers match outcomes to argument lists by index, so this relies on getting one run back
    // per list, in the same order.
    for (const ProgramWave::Run &run : ProgramWave(setup).run(argumentLists)) {
        Outcome outcome;
        switch (run.status) {
        case RunOutcome::NotStarted:
            outcome.failure = NetworkSetupFailed(QStringLiteral("The program networksetup failed to start."), hint);
            break;
        case RunOutcome::NotFinished:
            outcome.failure = NetworkSetupFailed(QStringLiteral("The program networksetup failed to finish."), hint);
            break;
        case RunOutcome::Finished: outcome.output = run.standardOutput; break;
        }
        outcomes << outcome;
    }
    return outcomes;
}

QByteArray NetworkSetup::execute(const QStringList &arguments, bool wantOutput)
{
    // If the wave returned nothing, value(0) gives a default Outcome, with no failure and empty
    // output.
    const Outcome outcome = executeTogether({arguments}, wantOutput).value(0);
    if (outcome.failure)
        throw *outcome.failure;
    return outcome.output;
}

QStringList NetworkSetup::listAllNetworkServices()
{
    return servicesFromOutput(execute({QStringLiteral("listallnetworkservices")}, true));
}

QStringList NetworkSetup::getDnsServers(const QString &service)
{
    return dnsServersFromOutput(execute({QStringLiteral("getdnsservers"), service}, true));
}

QList<std::optional<QStringList>> NetworkSetup::getDnsServersOfEach(const QStringList &services)
{
    QList<QStringList> queries;
    for (const QString &service : services)
        queries << QStringList {QStringLiteral("getdnsservers"), service};
    QList<std::optional<QStringList>> servers;
    // One entry per service, in input order. A failed query becomes nullopt instead of throwing,
    // so one bad service does not lose the others.
    for (const Outcome &outcome : executeTogether(queries, true)) {
        if (outcome.failure)
            servers << std::nullopt;
        else
            servers << dnsServersFromOutput(outcome.output);
    }
    return servers;
}

QList<NetworkSetup::ServiceNameServers> NetworkSetup::listServicesWithDnsServers(const QStringList &expected)
{
    // The listing goes first, at index 0, which puts the answer for expected.at(i) at index i + 1.
    QList<QStringList> wave {{QStringLiteral("listallnetworkservices")}};
    for (const QString &service : expected)
        wave << QStringList {QStringLiteral("getdnsservers"), service};
    const QList<Outcome> outcomes = executeTogether(wave, true);
    // Only a failed listing throws; failed DNS queries are kept as nullopt.
    if (outcomes.first().failure)
        throw *outcomes.first().failure;
    // Answers are keyed by name. An expected service that is not in the listing is asked but never
    // returned. If expected names a service twice, insert keeps the later answer.
    QHash<QString, std::optional<QStringList>> answers;
    for (int i = 0; i < expected.size(); ++i) {
        const Outcome &outcome = outcomes.at(i + 1);
        answers.insert(expected.at(i),
                       outcome.failure ? std::nullopt : std::optional(dnsServersFromOutput(outcome.output)));
    }

    const QStringList services = servicesFromOutput(outcomes.first().output);
    QStringList unasked;
    // Example: expected {Wi-Fi} and listing {Wi-Fi, Ethernet}. Only Ethernet is asked, in a second
    // wave after the listing; the unasked check stops a name listed twice from being asked twice.
    for (const QString &service : services) {
        if (!answers.contains(service) && !unasked.contains(service))
            unasked << service;
    }
    if (!unasked.isEmpty()) {
        const QList<std::optional<QStringList>> late = getDnsServersOfEach(unasked);
        for (int i = 0; i < unasked.size(); ++i)
            answers.insert(unasked.at(i), late.at(i));
    }

    QList<ServiceNameServers> listed;
    for (const QString &service : services)
        listed << ServiceNameServers {service, answers.value(service)};
    return listed;
}

QStringList NetworkSetup::byteArrayAsList(const QByteArray &bytes)
{
    return ProgramOutput::splitLines(bytes);
}

// The first line is the program's note on the star that marks a disabled service.
QStringList NetworkSetup::servicesFromOutput(const QByteArray &output)
{
    static const QRegularExpression leadingStar(QStringLiteral("^\\*"));
    QStringList lines = byteArrayAsList(output);
    if (!lines.isEmpty())
        lines.removeFirst();
    // The leading star is stripped, so a disabled service appears under its plain name.
    for (QString &line : lines)
        line.remove(leadingStar);
    return lines;
}

// Only lines that are an address as a whole: the program answers errors and
// "There aren't any DNS Servers set on ..." on standard output too.
QStringList NetworkSetup::dnsServersFromOutput(const QByteArray &output)
{
    QStringList servers;
    for (const QString &line : byteArrayAsList(output)) {
        // Blank lines are skipped before parsing. An IPv6 address parses as well, so both families
        // are kept.
        if (!line.isEmpty() && !QHostAddress(line).isNull())
            servers << line;
    }
    return servers;
}

/*
 * Gives a lab user a temporary folder holding a probe bundle and a home that user owns, then runs
 * the bundle's main program as that user. The attack, victim uid and argument go in environment
 * variables. The program's standard output goes to a report file, which report() and reported()
 * read at any time. setUp() must succeed before start(), and stop() or the destructor ends the
 * run.
 */
#include "LocalAttacker.h"

#include "AttackerRun.h"
#include "Lab.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

LocalAttacker::LocalAttacker(const QString &user)
    : m_user(user)
{
}

LocalAttacker::~LocalAttacker()
{
    stop();
}

bool LocalAttacker::setUp()
{
    // The user and the temporary folder are checked before anything is made inside the folder.
    if (!m_user.isValid() || !m_dir.isValid())
        return false;
    m_contents = Lab::makeProbeBundle(QStringLiteral(ORVAL_BUNDLE_DIR), m_dir.path());
    // Fails when no bundle was made, the home cannot be created, or the user cannot be given
    // ownership of it.
    if (m_contents.isEmpty() || !QDir().mkpath(folder()) || !m_user.own(folder())) {
        qWarning("LocalAttacker: cannot make the attacker's bundle or folder");
        return false;
    }
    return true;
}

bool LocalAttacker::start(const QString &attack, uint victimUid, const QString &argument)
{
    const QString home = folder();
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so the run's own files stay there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // The client's libraries log every helper run it starts.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    environment.insert(AttackerRun::ATTACK, attack);
    environment.insert(AttackerRun::VICTIM_UID, QString::number(victimUid));
    environment.insert(AttackerRun::ARGUMENT, argument);
    environment.insert(AttackerRun::DIRECTORY, home);
    m_process.setProcessEnvironment(environment);
    // A file: the attack goes on while the test waits for something else.
    QFile::remove(reportFile());
    m_process.setStandardOutputFile(reportFile());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_user.start(m_process, m_contents + QStringLiteral("/MacOS/OrvalVPN"), {});
    // Up to 100 rounds of at most 100 ms each, about 10 s in all. A "ready " line returns true at
    // once. If the process ends first, the loop stops and the report is logged.
    for (int waited = 0; waited < 100 && m_process.state() != QProcess::NotRunning; ++waited) {
        if (!report().filter(QRegularExpression(QStringLiteral("^ready "))).isEmpty())
            return true;
        m_process.waitForFinished(100);
    }
    qWarning().noquote() << "LocalAttacker: the attack does not start:" << report();
    return false;
}

QString LocalAttacker::reportFile() const
{
    return m_dir.filePath(QStringLiteral("report"));
}

QStringList LocalAttacker::report() const
{
    QFile file(reportFile());
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines << QString::fromLocal8Bit(line);
    }
    return lines;
}

QStringList LocalAttacker::reported(const QString &start) const
{
    QStringList lines;
    for (const QString &line : report()) {
        if (line.startsWith(start))
            lines << line.left(line.lastIndexOf(QLatin1String(" @")));
    }
    return lines;
}

QString LocalAttacker::folder() const
{
    return m_dir.filePath(QStringLiteral("home"));
}

QStringList LocalAttacker::stop()
{
    // Without a running process, nothing is waited for, so the destructor after an explicit stop()
    // only reads the report again.
    if (m_process.state() == QProcess::NotRunning)
        return report();
    // Standard input is closed before the wait. The process gets 30 s, then is killed and given 5
    // s more.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(30000)) {
        qWarning("LocalAttacker: the attack does not end; killing it");
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    return report();
}

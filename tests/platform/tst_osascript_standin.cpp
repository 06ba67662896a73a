/*
 * Tests the osascript program built at ORVAL_OSASCRIPT, which carries out the login-item scripts
 * made by MacOSXDesktop::loginItemScript by keeping XDG autostart entries. Each check runs that
 * program as a child process whose HOME and XDG_CONFIG_HOME point into one temporary directory, so
 * its entries land in config/autostart there, which init empties before every test. Results are
 * read back two ways: through the List script, and by parsing the .desktop file directly. For the
 * second, execArgument undoes the Exec key's escaping so the named executable can be compared with
 * the bundle's canonical path.
 */
#include "system/MacOSXDesktop.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

using Script = MacOSXDesktop::LoginItemScript;

// Outcome of one run of the program. The defaults, exit code -1 and no output, are what a run that
// does not finish within the limit returns, which keeps it apart from the exit code 1 of a
// refusal.
struct Run
{
    int exitCode = -1;
    QByteArray output;
};

// The Exec key's one argument as a desktop session reads it: string escapes
// first, then the quoting, then the field-code escape.
QString execArgument(QString value)
{
    // String escapes are undone first, so a doubled backslash becomes one before the quoting is
    // read: a stored "x\\\\y" with four backslashes becomes "x\\y", and the loop below then yields
    // x\y.
    value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    // An unquoted value comes back with a prefix, so the comparison with the expected path fails
    // and shows the raw text.
    if (!value.startsWith('"') || !value.endsWith('"'))
        return QStringLiteral("unquoted: ") + value;
    QString argument;
    for (int i = 1; i < value.size() - 1; ++i) {
        // Inside the quotes a backslash keeps the next character; one right before the closing
        // quote is kept as it is.
        if (value[i] == '\\' && i + 1 < value.size() - 1)
            ++i;
        argument += value[i];
    }
    // Field codes come last: a doubled percent sign becomes one, so a directory named 100% appears
    // in the entry as 100%%.
    return argument.replace(QLatin1String("%%"), QLatin1String("%"));
}

} // namespace

// The osascript stand-in keeps the login items the client asks for, with the
// very scripts the system layer sends, as XDG autostart entries.
class TestOsascriptStandIn : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    QString autostartDir() const { return m_home.filePath("config/autostart"); }
    QString entryPath() const { return autostartDir() + "/OrvalVPN.desktop"; }

    // Runs the program with a 30-second limit, with HOME and XDG_CONFIG_HOME pointing into the
    // temporary home so that the entries are looked for there.
    Run osascript(const QString &script) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_home.path());
        environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        process.setProcessEnvironment(environment);
        process.start(ORVAL_OSASCRIPT, {"-e", script});
        if (!process.waitForFinished(30000))
            return {};
        return {process.exitCode(), process.readAllStandardOutput()};
    }

    Run loginItem(Script kind, const QString &applicationDir, const QString &name = "OrvalVPN") const
    {
        return osascript(MacOSXDesktop::loginItemScript(kind, name, applicationDir));
    }

    // True only when the List script exits 0 and MacOSXDesktop::listsLoginItem finds the name in
    // its output; listing takes no application directory, so an empty one is passed.
    bool listed(const QString &name = "OrvalVPN") const
    {
        const Run run = loginItem(Script::List, QString());
        return run.exitCode == 0 && MacOSXDesktop::listsLoginItem(run.output, name);
    }

    // A bundle as the build makes it, under a directory of the given name;
    // returns its executable's directory.
    QString makeBundle(const QString &where) const
    {
        // The bundle holds a copy of the built Info.plist and an empty file the owner may run;
        // bundles stay in the temporary home across tests, since init only clears the autostart
        // directory.
        const QString contents = m_home.filePath(where + "/OrvalVPN.app/Contents");
        QDir().mkpath(contents + "/MacOS");
        QFile::copy(ORVAL_BUNDLE_DIR "/Info.plist", contents + "/Info.plist");
        QFile executable(contents + "/MacOS/OrvalVPN");
        executable.open(QIODevice::WriteOnly);
        executable.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return contents + "/MacOS";
    }

    // Reads the entry as key=value lines. A line without '=', such as the section header, is
    // stored whole with an empty value, and a repeated key keeps its last value. A missing file
    // gives an empty map.
    QMap<QString, QString> entryKeys() const
    {
        QMap<QString, QString> keys;
        QFile entry(entryPath());
        if (!entry.open(QIODevice::ReadOnly))
            return keys;
        const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const int equals = line.indexOf('=');
            keys.insert(equals < 0 ? line : line.left(equals), equals < 0 ? QString() : line.mid(equals + 1));
        }
        return keys;
    }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        QDir(autostartDir()).removeRecursively();
    }

    void addQueryAndRemove()
    {
        const QString applicationDir = makeBundle("Applications");
        QVERIFY(!listed());

        QCOMPARE(loginItem(Script::Add, applicationDir).exitCode, 0);
        QVERIFY(listed());
        const QMap<QString, QString> keys = entryKeys();
        QCOMPARE(keys.value("[Desktop Entry]"), QString());
        QCOMPARE(keys.value("Type"), QStringLiteral("Application"));
        QCOMPARE(keys.value("Name"), QStringLiteral("OrvalVPN"));
        // The expected path is canonical, with symbolic links in the temporary directory resolved.
        QCOMPARE(execArgument(keys.value("Exec")), QDir(applicationDir).canonicalPath() + "/OrvalVPN");

        // Adding again must leave exactly one file; the Hidden filter also catches any dot-file
        // copy.
        QCOMPARE(loginItem(Script::Add, applicationDir).exitCode, 0);
        QCOMPARE(QDir(autostartDir()).entryList(QDir::Files | QDir::Hidden), QStringList {"OrvalVPN.desktop"});

        QCOMPARE(loginItem(Script::Remove, applicationDir).exitCode, 0);
        QVERIFY(!QFile::exists(entryPath()));
        QVERIFY(!listed());
        // Removing an item that is already gone fails with exit code 1.
        QCOMPARE(loginItem(Script::Remove, applicationDir).exitCode, 1);
    }

    // The session must start exactly this executable, wherever the bundle lies.
    void execNamesTheBundlesExecutable_data()
    {
        QTest::addColumn<QString>("where");
        // Each directory name holds characters that Exec quoting, shell expansion or field codes
        // give meaning to; the decoded argument must still be the exact path.
        QTest::newRow("blank") << "My Apps";
        QTest::newRow("quote, dollar, back-tick") << "a\"b$HOME`id`";
        QTest::newRow("backslash and percent") << "x\\y%f 100%";
    }

    void execNamesTheBundlesExecutable()
    {
        QFETCH(QString, where);
        const QString applicationDir = makeBundle(where);
        QCOMPARE(loginItem(Script::Add, applicationDir).exitCode, 0);
        QCOMPARE(execArgument(entryKeys().value("Exec")), QDir(applicationDir).canonicalPath() + "/OrvalVPN");
    }

    void otherProgramsItemsAreListedToo()
    {
        QDir().mkpath(autostartDir());
        // Three foreign entries. gone.desktop carries Hidden=true and must not be listed, and
        // OrvalVPN-beta shares a prefix with the client's name without matching it.
        for (const char *other : {"zeta.desktop", "OrvalVPN-beta.desktop", "gone.desktop"}) {
            QFile entry(autostartDir() + '/' + other);
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write(QByteArray("[Desktop Entry]\nType=Application\n")
                        + (qstrcmp(other, "gone.desktop") == 0 ? "Hidden=true\n" : ""));
        }
        // List prints the visible entries' base names, sorted and joined by a comma and a space.
        QCOMPARE(loginItem(Script::List, QString()).output, QByteArray("OrvalVPN-beta, zeta\n"));
        QVERIFY(!listed());
        QCOMPARE(loginItem(Script::Add, makeBundle("Applications")).exitCode, 0);
        QCOMPARE(loginItem(Script::List, QString()).output, QByteArray("OrvalVPN, OrvalVPN-beta, zeta\n"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("script");
        const QString events = "tell application \"System Events\" to ";
        // Scripts the system layer builds are still refused when the name holds a path or the
        // directory has no bundle above it.
        QTest::newRow("name with a path") << MacOSXDesktop::loginItemScript(Script::Add, "../evil", "/tmp");
        QTest::newRow("no bundle") << MacOSXDesktop::loginItemScript(Script::Add, "OrvalVPN", "/tmp/a/b");
        QTest::newRow("delete with a path") << events + "delete login item \"../config\"";
        QTest::newRow("other property")
            << events + "make login item at end with properties {name:\"x\",path:\"/\",kind:1}";
        QTest::newRow("unterminated name") << events + "delete login item \"OrvalVPN";
        QTest::newRow("other command") << events + "delete every login item";
        QTest::newRow("other application") << "tell application \"Finder\" to get the name of every login item";
    }

    void refusals()
    {
        QFETCH(QString, script);
        QCOMPARE(osascript(script).exitCode, 1);
        // A refusal must write nothing: the autostart directory is either absent or empty.
        QVERIFY(!QDir(autostartDir()).exists() || QDir(autostartDir()).isEmpty());
    }

    void administratorScriptStillRuns()
    {
        if (geteuid() != 0)
            QSKIP("the stand-in grants administrator rights to root only");
        // The AppleScript string decodes to the shell command printf '%s' "a b", which prints no
        // newline, so the newline expected below follows the script's result.
        const Run run = osascript("do shell script \"printf '%s' \\\"a b\\\"\" with administrator privileges");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output, QByteArray("a b\n"));
    }
};

QTEST_GUILESS_MAIN(TestOsascriptStandIn)
#include "tst_osascript_standin.moc"

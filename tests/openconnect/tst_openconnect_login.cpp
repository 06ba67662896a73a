/*
 * Drives OpenConnectLogin through scripted dialogues and checks three things per run: the lines it
 * emits on its answer signal, the password requests the recording handler received, and how many
 * times it refused. Every dialogue starts with an engine start and an opened channel. Steps then
 * give or clear credentials, open a channel, start an engine, take the run's credentials, or pass
 * an engine request line. The handler's password callback answers by giving credentials, so rows
 * that give them beforehand expect no request. A separate test checks that a refusal leaves no
 * credentials for the next engine.
 */
#include "OpenConnectTestDoubles.h"

#include "openconnect/OpenConnectLogin.h"
#include "websvc/CredentialsStore.h"

#include <QSignalSpy>
#include <QTest>

// The login dialogue played step by step: the engine's requests, the
// handlers giving the credentials when asked, and the events of a run.
class TestOpenConnectLogin : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and data row, so no dialogue starts with credentials left in
    // the store by an earlier one.
    void init() { CredentialsStore::clearUsernamePassword(); }

    // Steps are tokens: "give", "clear", "channel", "engine" and "new login" call the login
    // directly, and any other token is passed to request() as the engine's line.
    void dialogue_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // The lines sent on cmd_fd, and the handlers' requests.
        QTest::addColumn<QStringList>("answers");
        // The handler's events starting with "password". The rows expect "password 0" when a
        // username request came first and "password 1" when the password request comes first.
        QTest::addColumn<QStringList>("asked");
        // The number of times the refused signal fires.
        QTest::addColumn<int>("refusals");

        const QString user = ">REQUEST_USERNAME";
        const QString pass = ">REQUEST_PASSWORD";
        // The username request asks the handler once, and its callback gives both values. So
        // "user\n" goes out at once, and the kept "secret\n" answers the password request without
        // a second question.
        QTest::newRow("user name, then the password kept for it")
            << QStringList {user, pass} << "user"
            << "secret" << QStringList {"user\n", "secret\n"} << QStringList {"password 0"} << 0;
        QTest::newRow("the password first; the user name is not sent unasked")
            << QStringList {pass} << "user"
            << "secret" << QStringList {"secret\n"} << QStringList {"password 1"} << 0;
        QTest::newRow("given before asked: sent when asked, nobody asked")
            << QStringList {"give", user, pass} << "user"
            << "secret" << QStringList {"user\n", "secret\n"} << QStringList() << 0;
        // A second password request after a password was already sent counts as one refusal, and
        // nothing further is sent.
        QTest::newRow("asked again after the password: refused")
            << QStringList {user, pass, pass} << "user"
            << "wrong" << QStringList {"user\n", "wrong\n"} << QStringList {"password 0"} << 1;
        QTest::newRow("the refused engine's further questions reach nobody")
            << QStringList {user, pass, pass, user, pass, "give"} << "user"
            << "wrong" << QStringList {"user\n", "wrong\n"} << QStringList {"password 0"} << 1;
        // Reopening the channel asks the handler afresh ("password 1", since that request is a
        // password one) and sends the password a second time.
        QTest::newRow("a new connection of the engine is asked afresh")
            << QStringList {user, pass, "channel", pass} << "user"
            << "secret" << QStringList {"user\n", "secret\n", "secret\n"} << QStringList {"password 0", "password 1"}
            << 0;
        // After the refusal, engineStarts and channelOpened make a username request heard again,
        // asking the handler with "password 0".
        QTest::newRow("a new engine after a refusal is heard")
            << QStringList {user, pass, pass, "engine", "channel", user} << "user"
            << "wrong" << QStringList {"user\n", "wrong\n", "user\n"} << QStringList {"password 0", "password 0"} << 1;
        // takeRunCredentials keeps the given pair for the new engine, so its requests are answered
        // without asking anyone.
        QTest::newRow("a new login within the run, with the credentials given")
            << QStringList {user, pass, "engine", "channel", "new login", user, pass} << "user"
            << "secret" << QStringList {"user\n", "secret\n", "user\n", "secret\n"} << QStringList {"password 0"} << 0;
        // Clearing after giving drops the pair, so the username request asks the handler again.
        QTest::newRow("credentials cleared between runs are asked again")
            << QStringList {"give", "clear", user} << "user"
            << "secret" << QStringList {"user\n"} << QStringList {"password 0"} << 0;
        // Each value is one line: what would end or break it goes, and the
        // white space around it; quotes and backslashes stay.
        QTest::newRow("values cleaned for the channel")
            << QStringList {user, pass} << QString("\tus\ner \x7f") << QString(" pa\"ss\\\x01") + QChar(0x85)
            << QStringList {"user\n", "pa\"ss\\\n"} << QStringList {"password 0"} << 0;
    }

    void dialogue()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(int, refusals);

        RecordingHandler handler;
        OpenConnectLogin login(handler);
        // The callback captures the login by reference and gives the credentials while the request
        // is still being handled, so the answer follows within the same request() call.
        handler.onPasswordRequest = [&](int) { login.give(username, password); };
        QStringList sent;
        connect(&login, &OpenConnectLogin::answer, this, [&sent](const QString &line) { sent << line; });
        QSignalSpy refused(&login, &OpenConnectLogin::refused);

        login.engineStarts();
        login.channelOpened();
        // Tokens that are not commands go to request() as Latin-1 bytes, exactly as the engine
        // would write them on the channel.
        for (const QString &step : steps) {
            if (step == QLatin1String("give"))
                login.give(username, password);
            else if (step == QLatin1String("clear"))
                login.clear();
            else if (step == QLatin1String("channel"))
                login.channelOpened();
            else if (step == QLatin1String("engine"))
                login.engineStarts();
            else if (step == QLatin1String("new login"))
                login.takeRunCredentials();
            else
                login.request(step.toLatin1());
        }
        QCOMPARE(sent, answers);
        QCOMPARE(handler.startingWith("password"), asked);
        QCOMPARE(refused.count(), refusals);
    }

    // A refusal leaves nothing of the credentials for the next engine.
    void refusalClearsTheCredentials()
    {
        RecordingHandler handler;
        OpenConnectLogin login(handler);
        QStringList sent;
        connect(&login, &OpenConnectLogin::answer, this, [&sent](const QString &line) { sent << line; });
        login.give("user", "wrong");
        login.request(">REQUEST_PASSWORD");
        login.request(">REQUEST_PASSWORD");
        // No channelOpened follows this engine start. The username request below still reaches the
        // handler ("password 0") but sends nothing, because the refusal emptied the credentials
        // and no callback gives new ones.
        login.engineStarts();
        login.request(">REQUEST_USERNAME");
        QCOMPARE(sent, QStringList {"wrong\n"});
        QCOMPARE(handler.startingWith("password"), QStringList {"password 0"});
    }
};

QTEST_MAIN(TestOpenConnectLogin)
#include "tst_openconnect_login.moc"

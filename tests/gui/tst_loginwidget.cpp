// The login page: remembered credentials, the banner, Login and the sign-up link.
#include "BuildConfig.h"
#include "gui/ApplicationTranslation.h"
#include "gui/ExternalLink.h"
#include "gui/OrvalVPNLoginWidget.h"
#include "prefs/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

namespace {
// Looks up a widget of the page by object name; findChild gives null when no child has that name
// and type.
template<typename T>
T *child(QWidget &page, const char *name)
{
    return page.findChild<T *>(QLatin1String(name));
}
} // namespace

class TestLoginWidget : public QObject
{
    Q_OBJECT

    QTranslator m_translator;

private slots:
    void initTestCase() { QVERIFY(ApplicationTranslation::install(m_translator)); }

    // Every test starts with no credentials stored; tests that need them store their own.
    void init() { Settings().forgetCredentials(); }

    // What the main window does for a credentials request: the banner for a
    // repeat, then the fields from the preferences.
    void credentialsRequest_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<int>("retry");
        QTest::newRow("remembered, first request") << true << 0;
        QTest::newRow("remembered, after wrong credentials") << true << 1;
        QTest::newRow("nothing remembered, first request") << false << 0;
        QTest::newRow("nothing remembered, after wrong credentials") << false << 1;
    }

    void credentialsRequest()
    {
        QFETCH(bool, remembered);
        QFETCH(int, retry);
        if (remembered)
            Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
        OrvalVPNLoginWidget page;
        page.show();
        auto *banner = child<QLabel>(page, "authFailed");
        QVERIFY(banner->isHidden());
        // A banner left from an earlier attempt goes with a first request.
        page.authFailed(true);
        page.authFailed(retry != 0);
        page.configure();
        QCOMPARE(banner->isVisible(), retry != 0);
        QCOMPARE(child<QLineEdit>(page, "username")->text(), remembered ? QStringLiteral("alice") : QString());
        QCOMPARE(child<QLineEdit>(page, "password")->text(), remembered ? QStringLiteral("s3cret") : QString());
        QCOMPARE(child<QLineEdit>(page, "password")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QCheckBox>(page, "rememberCredentials")->isChecked(), remembered);
        // Login is enabled only when both fields are filled, which here happens only from
        // remembered credentials.
        QCOMPARE(child<QPushButton>(page, "login")->isEnabled(), remembered);
    }

    // The preferences are written before the backend gets the credentials.
    void loginStoresOrForgetsFirst_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("ticked") << true;
        QTest::newRow("unticked") << false;
    }

    void loginStoresOrForgetsFirst()
    {
        QFETCH(bool, remember);
        Settings().rememberCredentials(QStringLiteral("old"), QStringLiteral("old-password"));
        OrvalVPNLoginWidget page;
        child<QLineEdit>(page, "username")->setText(QStringLiteral("bob"));
        child<QLineEdit>(page, "password")->setText(QStringLiteral("pa ss"));
        child<QCheckBox>(page, "rememberCredentials")->setChecked(remember);
        QStringList seen;
        // The handler reads the preferences while the login signal is being delivered, so it sees
        // whether they were written before the credentials went out.
        connect(&page, &OrvalVPNLoginWidget::login, this, [&](const QString &username, const QString &password) {
            Settings stored;
            seen << username << password
                 << (stored.remembersCredentials() ? stored.getUsername() + "/" + stored.getPassword()
                                                   : QStringLiteral("forgotten"));
        });
        QTest::mouseClick(child<QPushButton>(page, "login"), Qt::LeftButton);
        // The password keeps its inner space, and with Remember unticked the old credentials are
        // forgotten rather than left in place.
        QCOMPARE(seen, (QStringList {"bob", "pa ss", remember ? "bob/pa ss" : "forgotten"}));
        page.configure();
        // Forgotten or not, the name just typed stays for the next request.
        QCOMPARE(child<QLineEdit>(page, "username")->text(), QStringLiteral("bob"));
        // The password comes back only when it was remembered.
        QCOMPARE(child<QLineEdit>(page, "password")->text(), remember ? QStringLiteral("pa ss") : QString());
        QCOMPARE(child<QCheckBox>(page, "rememberCredentials")->isChecked(), remember);
    }

    // A refused login asks again with the user name the user typed seconds
    // before: on this page, else on the connect page it started from.
    void aRepeatedRequestKeepsTheTypedUserName_data()
    {
        QTest::addColumn<QString>("typedHere");
        QTest::addColumn<QString>("typedOnTheConnectPage");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typed on the connect page") << ""
                                                   << "erin"
                                                   << "erin";
        QTest::newRow("typed here") << "frank"
                                    << "erin"
                                    << "frank";
        QTest::newRow("typed nowhere") << ""
                                       << ""
                                       << "";
    }

    void aRepeatedRequestKeepsTheTypedUserName()
    {
        QFETCH(QString, typedHere);
        QFETCH(QString, typedOnTheConnectPage);
        QFETCH(QString, shown);
        OrvalVPNLoginWidget page;
        // Gives the page the name typed on the connect page; when nothing is typed here the field
        // keeps what configure put in it.
        page.configure(typedOnTheConnectPage);
        child<QLineEdit>(page, "username")
            ->setText(typedHere.isEmpty() ? child<QLineEdit>(page, "username")->text() : typedHere);
        child<QLineEdit>(page, "password")->setText(QStringLiteral("wrong"));
        QTest::mouseClick(child<QPushButton>(page, "login"), Qt::LeftButton);
        // The refusal: the main window asks the page again.
        page.authFailed(true);
        page.configure(typedOnTheConnectPage);
        // A name typed on this page wins over the connect page's; with neither the field stays
        // empty, and the password is always cleared.
        QCOMPARE(child<QLineEdit>(page, "username")->text(), shown);
        QCOMPARE(child<QLineEdit>(page, "password")->text(), QString());
    }

    // A user name the engine cannot take, stored or typed: Login is refused
    // at once, with the reason under the fields.
    void refusesCredentialsTheEngineCannotTake()
    {
        // A 5,000-character name is remembered, so the page refuses it as soon as it shows.
        Settings().rememberCredentials(QString(5000, 'u'), QStringLiteral("s3cret"));
        OrvalVPNLoginWidget page;
        page.show();
        auto *line = child<QLabel>(page, "credentialsCheck");
        auto *button = child<QPushButton>(page, "login");
        QVERIFY(line->isVisible());
        QVERIFY2(line->text().startsWith("The user name is too long"), qPrintable(line->text()));
        QVERIFY(!button->isEnabled());
        QSignalSpy login(&page, &OrvalVPNLoginWidget::login);
        // Calls the click slot by name, past the disabled button, so the refusal must hold inside
        // the slot as well.
        QMetaObject::invokeMethod(&page, "on_login_clicked");
        QCOMPARE(login.count(), 0);
        child<QLineEdit>(page, "username")->setText(QStringLiteral("alice"));
        QVERIFY(!line->isVisible());
        QVERIFY(button->isEnabled());
        // 257 characters is one over the 256 the engine takes, so the password's reason replaces
        // the user name's.
        child<QLineEdit>(page, "password")->setText(QString(257, 'p'));
        QVERIFY2(line->text().startsWith("The password is too long"), qPrintable(line->text()));
        QVERIFY(!button->isEnabled());
    }

    // An empty field never reaches the backend nor replaces what was remembered.
    void loginNeedsBothFields_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("no user name") << ""
                                      << "pw";
        QTest::newRow("no password") << "carol"
                                     << "";
        QTest::newRow("neither") << ""
                                 << "";
    }

    void loginNeedsBothFields()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        // Remembered credentials make Login start enabled, so the test sees the empty field switch
        // it off.
        Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
        OrvalVPNLoginWidget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QSignalSpy login(&page, &OrvalVPNLoginWidget::login);
        auto *button = child<QPushButton>(page, "login");
        QVERIFY(button->isEnabled());
        child<QLineEdit>(page, "username")->setText(username);
        child<QLineEdit>(page, "password")->setText(password);
        QVERIFY(!button->isEnabled());
        // Both a click and Return are tried; neither may send a login while a field is empty.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(&page, Qt::Key_Return);
        // Long enough for a shortcut's delayed click (animateClick, 100 ms).
        QTest::qWait(300);
        QCOMPARE(login.count(), 0);
        Settings stored;
        // The remembered credentials stay as they were: an empty field replaces nothing.
        QVERIFY(stored.remembersCredentials());
        QCOMPARE(stored.getUsername(), QStringLiteral("alice"));
        QCOMPARE(stored.getPassword(), QStringLiteral("s3cret"));
        // Typing the missing text enables it again.
        child<QLineEdit>(page, "username")->setText(QStringLiteral("carol"));
        child<QLineEdit>(page, "password")->setText(QStringLiteral("pw"));
        QVERIFY(button->isEnabled());
    }

    void returnLogsIn()
    {
        OrvalVPNLoginWidget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.focusUsername();
        QTest::keyClicks(child<QLineEdit>(page, "username"), QStringLiteral("dave"));
        child<QLineEdit>(page, "password")->setText(QStringLiteral("pw"));
        QSignalSpy login(&page, &OrvalVPNLoginWidget::login);
        QSignalSpy abort(&page, &OrvalVPNLoginWidget::abort);
        // Return in the user name field logs in with both texts; QTRY_COMPARE waits because the
        // click may come with a delay.
        QTest::keyClick(child<QLineEdit>(page, "username"), Qt::Key_Return);
        QTRY_COMPARE(login.count(), 1);
        QCOMPARE(login.at(0), (QVariantList {"dave", "pw"}));
        // Abort sends only abort and does not log in a second time.
        QTest::mouseClick(child<QPushButton>(page, "abort"), Qt::LeftButton);
        QCOMPARE(abort.count(), 1);
        QCOMPARE(login.count(), 1);
    }

    void signUpLinksToTheSite()
    {
        QList<QUrl> opened;
        // The opener records each address instead of opening a browser; it is reset at the end so
        // later tests get the default.
        ExternalLink::setOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        OrvalVPNLoginWidget page;
        auto *label = child<QLabel>(page, "signUpLabel");
        const QString site = QString::fromLatin1(BuildConfig::websiteUrl);
        QVERIFY2(label->text().contains(QStringLiteral("href=\"%1\"").arg(site)), qPrintable(label->text()));
        // No unfilled placeholder may be left in the label's text.
        QVERIFY(!label->text().contains(QStringLiteral("APPLICATION_URL")));
        // The label does not open links itself; the page passes them to ExternalLink, whose
        // recorded call is checked next.
        QVERIFY(!label->openExternalLinks());
        emit label->linkActivated(site);
        QCOMPARE(opened, QList<QUrl> {QUrl(site)});
        ExternalLink::setOpener({});
    }
};

QTEST_MAIN(TestLoginWidget)
#include "tst_loginwidget.moc"

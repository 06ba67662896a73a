/*
 * Checks the dialog that adds a server reached by a dedicated IPv4 address: its state when opened,
 * the check of the typed address with the reason shown under it, the site it builds from the form,
 * and its Ok and Cancel results. initTestCase writes a catalogue configuration holding three
 * offers into a temporary folder and points the stored config directory at it. Every later test's
 * protocol and port lists, and the offers of every built site, therefore come from CONFIG5. The
 * address rows type real keys, so the field's input filtering runs as it would for a user.
 */
#include "catalogue/HalvorixServerSite.h"
#include "catalogue/ServerSitePortFilter.h"
#include "catalogue/ServerSiteProtocolFilter.h"
#include "gui/settings/ServerSiteEntryDialog.h"
#include "gui/settings/ServerSiteEntryWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Default offers: UDP on 1194 and 443, TCP on 443.
const char CONFIG5[] = R"({ "default": { "supportedCiphers": [
  { "cipher": "AES-128-GCM", "ciphers": ["AES-128-GCM"], "protocol": "UDP", "port": 1194, "default": true },
  { "cipher": "AES-256-CBC", "ciphers": ["AES-256-CBC"], "protocol": "TCP", "port": 443 },
  { "cipher": "AES-128-GCM", "ciphers": ["AES-128-GCM"], "protocol": "UDP", "port": 443 } ] } })";

// Looks a child up by object name. findChild returns null when no child has that name and type, so
// a renamed widget makes the test that uses it crash rather than fail a compare.
template<typename T>
T *child(QWidget &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// Collects the visible text of every item in list order, so a whole combo box can be checked with
// one QCOMPARE.
QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}
} // namespace

class TestServerSiteEntryDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;

    // Ok's enabled state is how the dialog reports whether its inputs are accepted; both helpers
    // look the child up again on every call.
    static bool okEnabled(ServerSiteEntryDialog &dialog) { return child<QPushButton>(dialog, "okButton")->isEnabled(); }
    static QLineEdit *address(ServerSiteEntryDialog &dialog)
    {
        return child<QLineEdit>(dialog, "serverSitesDedicatedIpAddress");
    }

private slots:
    // Runs once, before any dialog is built: startState finds the protocol and port lists already
    // filled right after construction, so the file and the setting must exist first.
    void initTestCase()
    {
        QVERIFY(m_configDir.isValid());
        QFile file(m_configDir.filePath(QStringLiteral("config5.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(CONFIG5);
        file.close();
        // The folder stays on disk as long as m_configDir lives, which is the whole run because it
        // is a member of the test object.
        QSettings().setValue(QStringLiteral("config/configDir"), m_configDir.path());
    }

    void startState()
    {
        ServerSiteEntryDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add new dedicated Ip"));
        QVERIFY(!okEnabled(dialog));
        // Ok greyed out from the start says why.
        QVERIFY(!child<QLabel>(dialog, "inputsCheck")->isHidden());
        QCOMPARE(child<QLabel>(dialog, "inputsCheck")->text(), QStringLiteral("Enter the server's IPv4 address."));
        QVERIFY(!dialog.setAsDefault());
        // The lists hold Any plus each protocol and port once, though UDP and 443 each occur in
        // two offers; ports come out ascending, 443 before 1194, while the file names 1194 first.
        QCOMPARE(itemTexts(child<QComboBox>(dialog, "serverSitesProtocolFilter")), (QStringList {"Any", "UDP", "TCP"}));
        QCOMPARE(itemTexts(child<QComboBox>(dialog, "serverSitesPortFilter")), (QStringList {"Any", "443", "1194"}));
        const QComboBox *countries = child<QComboBox>(dialog, "serverSitesDedicatedIpCountryCode");
        QCOMPARE(countries->currentIndex(), 0);
        QStringList names = itemTexts(countries);
        // More than 60 countries, sorted by name, each carrying its three-letter code as item
        // data: Germany carries DEU.
        QVERIFY(names.size() > 60);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        const int germany = countries->findText(QStringLiteral("Germany"));
        QVERIFY(germany >= 0);
        QCOMPARE(countries->itemData(germany).toString(), QStringLiteral("DEU"));
    }

    void address_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("reason");
        const QString invalid = QStringLiteral("An IPv4 address is needed, such as 192.0.2.10.");
        const QString listed = QStringLiteral("This address is already in the list.");
        const QString empty = QStringLiteral("Enter the server's IPv4 address.");
        // clang-format off
        QTest::newRow("complete") << "10.8.0.1" << 0 << QString();
        QTest::newRow("shortened") << "10.8.0.1" << 1 << invalid;
        QTest::newRow("shortened and retyped") << "10.8.0.12" << 1 << QString();
        QTest::newRow("already in the list") << "10.8.0.7" << 0 << listed;
        QTest::newRow("already in the list, longer") << "10.8.0.77" << 0 << QString();
        QTest::newRow("group above 255") << "300.1.1.1" << 0 << invalid;
        QTest::newRow("leading zero") << "010.8.0.1" << 0 << invalid;
        QTest::newRow("leading zero of a listed address") << "10.8.0.07" << 0 << invalid;
        QTest::newRow("incomplete") << "10.8.0." << 0 << invalid;
        // Typing 1 and pressing one Backspace leaves the field empty, which has its own reason.
        QTest::newRow("emptied") << "1" << 1 << empty;
        // The field takes no letter: the user learns what it takes.
        QTest::newRow("host name") << "vpn.example" << 0 << invalid;
        QTest::newRow("letter in an address") << "10.8.x" << 0 << invalid;
        // A key refused after a whole address leaves the address, which stands.
        QTest::newRow("letter after an address") << "10.8.0.1x" << 0 << QString();
        // The typed blanks do not make the address refused.
        QTest::newRow("blanks around an address") << " 10.8.0.1 " << 0 << QString();
        // clang-format on
    }

    void address()
    {
        QFETCH(QString, keys);
        QFETCH(int, backspaces);
        QFETCH(QString, reason);
        ServerSiteEntryDialog dialog;
        // Two addresses count as already used; only the first is typed in any row.
        dialog.setAlreadyUsedIps({QHostAddress(QStringLiteral("10.8.0.7")), QHostAddress(QStringLiteral("10.9.0.1"))});
        QTest::keyClicks(address(dialog), keys);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(address(dialog), Qt::Key_Backspace);
        // Ok is enabled exactly when the row expects no reason.
        QCOMPARE(okEnabled(dialog), reason.isEmpty());
        // OK greyed out says why, under the address.
        const QLabel *check = child<QLabel>(dialog, "inputsCheck");
        QCOMPARE(check->isHidden(), reason.isEmpty());
        QCOMPARE(check->text(), reason);
    }

    // Uses the widget itself, without the dialog. Country, protocol, port, default box and comment
    // all change without emitting areInputsValid; only the address edit emits it, once for the one
    // setText, with true for a whole address.
    void onlyTheAddressIsChecked()
    {
        ServerSiteEntryWidget widget;
        QSignalSpy checks(&widget, &ServerSiteEntryWidget::areInputsValid);
        child<QComboBox>(widget, "serverSitesDedicatedIpCountryCode")->setCurrentIndex(3);
        child<QComboBox>(widget, "serverSitesProtocolFilter")->setCurrentIndex(2);
        child<QComboBox>(widget, "serverSitesPortFilter")->setCurrentIndex(1);
        child<QCheckBox>(widget, "serverSitesSetAsDefaultCheckbox")->setChecked(true);
        child<QLineEdit>(widget, "serverSitesDedicatedIpComment")->setText(QStringLiteral("home"));
        QCOMPARE(checks.count(), 0);
        child<QLineEdit>(widget, "serverSitesDedicatedIpAddress")->setText(QStringLiteral("10.8.0.1"));
        QCOMPARE(checks.count(), 1);
        QCOMPARE(checks.first().first().toBool(), true);
        // setAsDefault reads the checkbox state set above.
        QVERIFY(widget.setAsDefault());
    }

    // offeredPorts lists, in file order, the ports of the CONFIG5 offers that pass both filters; a
    // config file gets the ".off" suffix when its protocol is filtered out. For "UDP, any" the two
    // UDP offers give {1194, 443} and the TCP file is off. For "TCP, 1194" no offer passes, the
    // UDP file is off and the TCP file stays.
    void newEntry_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("udpFile");
        QTest::addColumn<QString>("tcpFile");
        QTest::addColumn<QList<int>>("offeredPorts");
        // clang-format off
        const QString udp = QStringLiteral("dedicated-udp.conf");
        const QString tcp = QStringLiteral("dedicated-tcp.conf");
        const QString off = QStringLiteral(".off");
        QTest::newRow("any, any") << "Any" << "Any" << udp << tcp << QList<int> {1194, 443, 443};
        QTest::newRow("UDP, any") << "UDP" << "Any" << udp << tcp + off << QList<int> {1194, 443};
        QTest::newRow("TCP, 443") << "TCP" << "443" << udp + off << tcp << QList<int> {443};
        QTest::newRow("any, 1194") << "Any" << "1194" << udp << tcp << QList<int> {1194};
        QTest::newRow("TCP, 1194: nothing offered") << "TCP" << "1194" << udp + off << tcp << QList<int> {};
        // clang-format on
    }

    // Fills the whole form, then reads the built site back through its getters.
    void newEntry()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, port);
        QFETCH(QString, udpFile);
        QFETCH(QString, tcpFile);
        QFETCH(QList<int>, offeredPorts);
        ServerSiteEntryDialog dialog;
        QComboBox *countries = child<QComboBox>(dialog, "serverSitesDedicatedIpCountryCode");
        countries->setCurrentIndex(countries->findText(QStringLiteral("Germany")));
        // The blanks of the comment are kept, and the comment becomes the site's city.
        child<QLineEdit>(dialog, "serverSitesDedicatedIpComment")->setText(QStringLiteral(" my server "));
        address(dialog)->setText(QStringLiteral("10.8.0.1"));
        QComboBox *protocols = child<QComboBox>(dialog, "serverSitesProtocolFilter");
        protocols->setCurrentIndex(protocols->findText(protocol));
        QComboBox *ports = child<QComboBox>(dialog, "serverSitesPortFilter");
        ports->setCurrentIndex(ports->findText(port));

        // getNewEntry builds from the form as it stands; no Ok is needed.
        const HalvorixServerSite site = dialog.getNewEntry();
        QCOMPARE(site.getUdpConfigFile(), udpFile);
        QCOMPARE(site.getTcpConfigFile(), tcpFile);
        QList<int> found;
        for (const OpenVpnConfigCipher &offer : site.getConfigCiphers())
            found << offer.getPort();
        QCOMPARE(found, offeredPorts);
        QCOMPARE(site.getCity(), QStringLiteral(" my server "));
        QCOMPARE(site.getDedicatedIp(), QHostAddress(QStringLiteral("10.8.0.1")));
        // The id joins the country's three-letter code and the address with a dash, while the
        // location holds the two-letter code DE.
        QCOMPARE(site.getId(), QStringLiteral("DEU-10.8.0.1"));
        // Protocol and port are compared with what the chosen filter items carry as data, not with
        // their texts.
        QCOMPARE(site.getDedicatedProtocol(), protocols->currentData().value<ServerSiteProtocolFilter>().getProtocol());
        QCOMPARE(site.getPort(), ports->currentData().value<ServerSitePortFilter>().getPort());
        QCOMPARE(site.getLocation().getCountryCode(), QStringLiteral("DE"));
    }

    // The address is set first, because a disabled Ok ignores the click and exec would never
    // return.
    void results()
    {
        ServerSiteEntryDialog dialog;
        address(dialog)->setText(QStringLiteral("10.8.0.1"));
        // A zero-delay single shot runs the click once exec's event loop has started; the same
        // dialog can be executed again after it was accepted.
        QTimer::singleShot(0, child<QPushButton>(dialog, "okButton"), &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QTimer::singleShot(0, child<QPushButton>(dialog, "cancelButton"), &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }
};

// Builds the main that creates the application object the widgets need and runs each private slot
// in declaration order.
QTEST_MAIN(TestServerSiteEntryDialog)
#include "tst_serversiteentrydialog.moc"

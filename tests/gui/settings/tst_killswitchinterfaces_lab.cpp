/*
 * Checks, only inside the test network, that the kill-switch interfaces dialog lists each service
 * the system layer reports, shows the preselected veth interface checked, and returns it as the
 * selection after OK.
 */
#include "Lab.h"

#include "gui/settings/InternetKillSwitchInterfacesDialog.h"
#include "system/MacOSXAbstractionImpl.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The services the dialog offers come from the real system layer: in the test
// network the client's end of the veth pair ("eth0") is a network service.
class TestKillSwitchInterfacesLab : public QObject
{
    Q_OBJECT

private slots:
    void offersTheServicesOfThisNetwork()
    {
        if (!Lab::isActive())
            QSKIP("runs only inside the test network");
        // Only the networksetup tool path is given; the other two paths are left empty.
        MacOSXAbstractionImpl os({QString(), QStringLiteral(ORVAL_PLATFORM_BIN_DIR "/networksetup"), QString()});
        const QList<NetworkInterface> services = os.networkServices().listNetworkInterfaces();
        const NetworkInterface veth(QStringLiteral("eth0"));
        QVERIFY(services.contains(veth));

        InternetKillSwitchInterfacesDialog dialog(services, {veth});
        const QListWidget *list = dialog.findChild<QListWidget *>(QStringLiteral("internetKillSwitchInterfaces"));
        QCOMPARE(list->count(), services.size());
        const QList<QListWidgetItem *> shown = list->findItems(veth.getName(), Qt::MatchExactly);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->checkState(), Qt::Checked);

        // The click is queued on a zero timer so it runs inside the event loop that exec starts,
        // since exec blocks until the dialog ends.
        QTimer::singleShot(0, dialog.findChild<QPushButton *>(QStringLiteral("okButton")), &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.getInternetKillSwitchInterfacesSelected(), QList<NetworkInterface> {veth});
    }
};

QTEST_MAIN(TestKillSwitchInterfacesLab)
#include "tst_killswitchinterfaces_lab.moc"

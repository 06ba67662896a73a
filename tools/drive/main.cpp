// orval-drive: runs the VPN backend as the GUI run mode builds it, without a
// window, for end-to-end tests, demos and benchmarks. It must run as
// <bundle>/Contents/MacOS/OrvalVPN: the helper accepts no other parent.
#include "Drive.h"
#include "DriveOptions.h"
#include "EventLog.h"

#include "BuildConfig.h"
#include "app/CleanUpRunnable.h"
#include "app/HelperBootstrap.h"
#include "app/MessagePattern.h"
#include "app/ProcessExit.h"
#include "app/RepeatedLines.h"
#include "prefs/PreferenceFile.h"
#include "system/NativeSettings.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    MessagePattern::install();
    RepeatedLines::installOnStandardError();
    const EventLog log;
    QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN"));
    QCoreApplication::setOrganizationDomain(QLatin1String(BuildConfig::organisationDomain));
    QCoreApplication::setApplicationName(QStringLiteral("OrvalVPN"));
    // The preferences as the product keeps them (ProcessEntry).
    const std::string memoryFolder = NativeSettings::memoryFolder();
    if (!memoryFolder.empty())
        PreferenceFile::keepInMemory(QString::fromStdString(memoryFolder));
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    int exitCode = 0;
    {
        const PreferenceFile::WrittenBehind writtenBehind;
        // The termination-signal handler re-runs this program with "--cleanup".
        if (arguments == QStringList {QStringLiteral("--cleanup")})
            return CleanUpRunnable().run();
        const DriveOptions options = DriveOptions::parse(arguments);
        if (!options.isValid()) {
            std::fprintf(stderr, "orval-drive: %s\n%s\n", qPrintable(options.error()),
                         qPrintable(DriveOptions::usage()));
            return Drive::BadArguments;
        }

        HelperBootstrap(QCoreApplication::applicationDirPath()).init_permissions();
        Drive drive(log, options);
        drive.start();
        exitCode = application.exec();
    }
    ProcessExit::now(exitCode);
}

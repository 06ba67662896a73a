#include "catalogue/LocalConfigSource.h"

#include "catalogue/CanNotParseConfigTxtException.h"
#include "catalogue/CatalogueDiskSync.h"
#include "catalogue/CatalogueLogging.h"
#include "catalogue/ConfigTxt.h"
#include "catalogue/ConfigZip.h"
#include "catalogue/ConfigZipWriteException.h"
#include "catalogue/HalvorixConfig.h"

#include <QDebug>
#include <QFile>

// The built-in archive lives in a resource compiled into this static library;
// referring to it here makes the linker keep it. Outside any namespace, as
// Q_INIT_RESOURCE requires.
static void registerBuiltInConfiguration()
{
    Q_INIT_RESOURCE(orval_config);
}

LocalConfigSource::LocalConfigSource()
{
    registerBuiltInConfiguration();
}

bool LocalConfigSource::execute()
{
    qCDebug(lcCatalogue) << "LocalConfigSource/execute";

    QFile txtFile(QStringLiteral(":/config/default.txt"));
    if (!txtFile.open(QIODevice::ReadOnly)) {
        qCDebug(lcCatalogue) << "FATAL: Can not read default config.txt";
        return false;
    }
    ConfigTxt txt(txtFile.readAll());
    try {
        txt.execute();
    } catch (const CanNotParseConfigTxtException &) {
        qCDebug(lcCatalogue) << "FATAL: Could not parse bundled config.txt";
        return false;
    }

    // An install that never got onto the disk (the program or the system
    // ended first) may have lost bytes: it is made again. A newer one than
    // the built-in came from the web, whose install waits for the disk
    // before it is recorded: the record left unfinished is an earlier
    // built-in install's, and the newer catalogue stays.
    const bool onDisk = !CatalogueDiskSync::isUnfinished() || txt.isOlderThanInstalled();
    const bool installed = HalvorixConfig::hasValidConfig() && onDisk;
    if (installed && !txt.isNewVersion())
        return false;

    QFile zipFile(QStringLiteral(":/config/default.zip"));
    if (!zipFile.open(QIODevice::ReadOnly)) {
        qCDebug(lcCatalogue) << "FATAL: Could not open bundled config.zip";
        return false;
    }
    try {
        // The start goes on while the files reach the disk (CatalogueDiskSync):
        // should they not, the built-in archive is at hand to install again.
        return ConfigZip(zipFile.readAll(), txt.getMd5sum(), txt.getVersion()).execute();
    } catch (const ConfigZipWriteException &e) {
        qCDebug(lcCatalogue).noquote() << "FATAL: Could not parse bundled config.zip. Error: " + e.getMessage();
        return false;
    }
}

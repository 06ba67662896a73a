#include "catalogue/ConfigZipInstall.h"

#include "catalogue/ConfigZip.h"
#include "catalogue/ConfigZipWriteException.h"
#include "catalogue/FileSyncer.h"

#include <QTimer>

ConfigZipInstall::ConfigZipInstall(std::unique_ptr<ConfigZip> zip, FileSyncer &syncer, QObject *parent)
    : QObject(parent)
    , m_zip(std::move(zip))
    , m_syncer(syncer)
{
}

ConfigZipInstall::~ConfigZipInstall() = default;

void ConfigZipInstall::start()
{
    QTimer::singleShot(0, this, &ConfigZipInstall::stage);
}

void ConfigZipInstall::stage()
{
    bool matches = false;
    if (!succeeds([this, &matches] { matches = m_zip->stage(); }))
        return;
    if (!matches) {
        emit finished();
        return;
    }
    m_syncer.sync(m_zip->stagedFiles(), this, [this](const QStringList &unsynced) { swapIn(unsynced); });
}

void ConfigZipInstall::swapIn(const QStringList &unsynced)
{
    if (!succeeds([this, &unsynced] {
            failIfAny(unsynced);
            m_zip->swapIn();
        }))
        return;
    m_syncer.sync({m_zip->configsPath()}, this, [this](const QStringList &unsynced) { record(unsynced); });
}

void ConfigZipInstall::record(const QStringList &unsynced)
{
    if (!succeeds([this, &unsynced] { failIfAny(unsynced); }))
        return;
    m_zip->record(false);
    emit finished();
}

void ConfigZipInstall::failIfAny(const QStringList &unsynced)
{
    if (!unsynced.isEmpty())
        m_zip->failUnsynced(unsynced.first());
}

bool ConfigZipInstall::succeeds(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const ConfigZipWriteException &e) {
        emit failed(e.getMessage());
        return false;
    }
}

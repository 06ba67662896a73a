// IniText against Qt's own INI writer: a store made from the input
// (tests/prefs/GeneratedStore.h) gives the same bytes from both, and Qt reads
// both back the same.
#include "GeneratedStore.h"

#include "prefs/IniText.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QVariantMap keys = GeneratedStore::from(QByteArray(reinterpret_cast<const char *>(bytes), int(size)));
    const QByteArray text = IniText::of(keys);
    const QByteArray qts = GeneratedStore::writtenByQt(keys);
    if (text != qts || GeneratedStore::readByQt(text) != GeneratedStore::readByQt(qts))
        std::abort();
    return 0;
}

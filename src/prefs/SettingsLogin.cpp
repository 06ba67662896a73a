/*
 * Keeps the remembered login as one JSON object holding the username and password. The object is
 * converted to Qt's binary JSON, passed through a Salsa20 cipher with a fixed nonce and key, and
 * stored base64-encoded at the top-level key "login/credentials". Reading falls back to the plain
 * "login/username", "login/password" and "login/rememberCredentials" keys whenever no record
 * decodes. Remembering removes those plain keys and writes the record; forgetting removes all four
 * keys. Writes are wrapped in leaveGroup and enterGroup so the keys land at top level rather than
 * inside the group that the plain accessors use.
 */
#include "prefs/Settings.h"

#include "prefs/OwnerOnlyFile.h"
#include "prefs/PrefsLogging.h"

#include <QDebug>
#include <QJsonDocument>

namespace {
const char *const KEY_CREDENTIALS = "login/credentials";
const char *const KEY_PLAIN_USERNAME = "login/username";
const char *const KEY_PLAIN_PASSWORD = "login/password";
const char *const KEY_PLAIN_REMEMBER = "login/rememberCredentials";

// Fixed for every installation: records written elsewhere must stay readable.
const char *const CREDENTIAL_NONCE_HEX = "a4ccc511c4205313";
const char *const CREDENTIAL_KEY_HEX = "7e21f323e2c0e81158e8badf2d04dc2d7b2ab991a792a8983c1d7165f5f068ad";
} // namespace

// Remembered login.

Salsa20 Settings::newCredentialCrypt() const
{
    // A fresh cipher object for each use, so sealing and opening both start from the same nonce
    // and key state; the same crypt call serves both directions.
    return Salsa20::createSalsa20(QByteArray::fromHex(CREDENTIAL_NONCE_HEX), QByteArray::fromHex(CREDENTIAL_KEY_HEX));
}

QJsonObject Settings::getCredentials() const
{
    const QString stored = topLevelValue(QLatin1String(KEY_CREDENTIALS)).toString();
    // An absent key reads as an empty string, which means no record has been stored.
    if (stored.isEmpty())
        return QJsonObject();
    const QByteArray sealed = QByteArray::fromBase64(stored.toUtf8());
    // The record format is Qt's binary JSON: stored files of every earlier
    // installation hold it, so it is kept although Qt deprecates it.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QJsonDocument document =
        QJsonDocument::fromBinaryData(newCredentialCrypt().crypt(sealed), QJsonDocument::Validate);
    QT_WARNING_POP
    if (!document.isObject() || document.object().isEmpty()) {
        qCDebug(lcPrefs) << "Settings::getCredentials: the remembered login could not be decoded";
        return QJsonObject();
    }
    return document.object();
}

QString Settings::getUsername()
{
    const QJsonObject record = getCredentials();
    // The decoded record takes precedence; the plain key is read only when no record decodes.
    if (!record.isEmpty())
        return record.value(QStringLiteral("username")).toString();
    return topLevelValue(QLatin1String(KEY_PLAIN_USERNAME)).toString();
}

QString Settings::getPassword()
{
    const QJsonObject record = getCredentials();
    if (!record.isEmpty())
        return record.value(QStringLiteral("password")).toString();
    return topLevelValue(QLatin1String(KEY_PLAIN_PASSWORD)).toString();
}

bool Settings::remembersCredentials() const
{
    // Any decodable record counts as remembered, whatever the plain remember flag says.
    if (!getCredentials().isEmpty())
        return true;
    return topLevelValue(QLatin1String(KEY_PLAIN_REMEMBER), false).toBool();
}

void Settings::rememberCredentials(const QString &username, const QString &password)
{
    // A store written by an older build may be readable by others; it is about
    // to hold the login, so take that away.
    OwnerOnlyFile::restrictToOwner(fileName());
    // Leaves the group so that remove and store act on the top-level "login/..." keys that
    // topLevelValue reads.
    leaveGroup();
    // Removes the plain copies so the password does not also stay in the store unencrypted.
    remove(QLatin1String(KEY_PLAIN_USERNAME));
    remove(QLatin1String(KEY_PLAIN_PASSWORD));
    remove(QLatin1String(KEY_PLAIN_REMEMBER));
    const QJsonObject record {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QByteArray plain = QJsonDocument(record).toBinaryData();
    QT_WARNING_POP
    store(KEY_CREDENTIALS, QString::fromLatin1(newCredentialCrypt().crypt(plain).toBase64()));
    enterGroup();
}

void Settings::forgetCredentials()
{
    leaveGroup();
    // Inside "login", these four short names are the same keys as the constants above, including
    // "credentials".
    beginGroup(QStringLiteral("login"));
    for (const char *key : {"rememberCredentials", "username", "password", "credentials"})
        remove(QLatin1String(key));
    endGroup();
    enterGroup();
}

/*
 * Checks a user name, then a password, against the byte limit, and names the first one that fails.
 */
#include "core/CredentialsCheck.h"

QString CredentialsCheck::refusal(const QString &userName, const QString &password)
{
    if (!fits(userName))
        return tr("The user name is too long: at most %1 characters (fewer with accented or non-Latin letters).")
            .arg(MAX_BYTES);
    if (!fits(password))
        return tr("The password is too long: at most %1 characters (fewer with accented or non-Latin letters).")
            .arg(MAX_BYTES);
    return QString();
}

bool CredentialsCheck::fits(const QString &text)
{
    // Counts the UTF-8 bytes of the trimmed text: 200 two-byte letters make 400 bytes and fail.
    return text.trimmed().toUtf8().size() <= MAX_BYTES;
}

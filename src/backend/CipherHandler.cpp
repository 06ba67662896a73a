/*
 * Passes the configured cipher into the engine's arguments and sets each remote's port from it
 * when it is valid. It also reports the negotiated control and data channel ciphers to the state
 * tracker. Connecting and reconnecting states clear the reported values.
 */
#include "backend/CipherHandler.h"

#include "backend/BackendLogging.h"
#include "core/Remote.h"
#include "core/VpnStateTracker.h"
#include "openvpn/AbstractVpnCommand.h"

#include <QDebug>

CipherHandler::CipherHandler(const BackendOpenVPNConfigCipher &cipher, VpnStateTracker &stateTracker,
                             qint32 vpnProtocol)
    : m_cipher(cipher)
    , m_stateTracker(stateTracker)
    , m_vpnProtocol(vpnProtocol)
{
}

void CipherHandler::onOpenVpnPrepareArguments(AbstractVpnCommand &command)
{
    command.enableManagementQueryRemote();
    command.setCipher(m_cipher);
}

void CipherHandler::onState(const OpenVpnGenericState &state)
{
    dispatch(state);
}

void CipherHandler::onRemote(Remote &remote)
{
    if (m_cipher.isValid())
        remote.setPort(m_cipher.getPort());
}

void CipherHandler::onControlChannel(const QString &tlsVersion, const QString &cipherText)
{
    const OpenVpnConfigTls tls(tlsVersion);
    bool pfs = false;
    QString cipherInfo;
    // OpenConnect: a leading "DHE-" or "ECDHE-" marks forward secrecy and the rest is reported,
    // e.g. "ECDHE-RSA-AES256" gives "RSA-AES256"; without either prefix cipherInfo stays empty.
    if (m_vpnProtocol == OPENCONNECT) {
        for (const QLatin1String prefix : {QLatin1String("DHE-"), QLatin1String("ECDHE-")}) {
            if (cipherText.startsWith(prefix)) {
                pfs = true;
                cipherInfo = cipherText.mid(prefix.size());
            }
        }
    } else if (m_vpnProtocol == OPENVPN) {
        // OpenVPN: "DHE-" anywhere in the text counts, which also matches "ECDHE-"; cipherInfo
        // stays empty.
        pfs = cipherText.contains(QLatin1String("DHE-"));
    } else {
        qCDebug(lcBackend) << "Warning, unexpected VPNProtocol";
        // An unknown protocol returns before the stored TLS version or the tracker is touched.
        return;
    }
    // TLS 1.3 suites name no key exchange, yet every one of them is ephemeral.
    pfs = pfs || tls.isForwardSecretByProtocol();
    m_controlChannelTls = tls;
    m_stateTracker.tlsCipherChanged(pfs, m_controlChannelTls.getTlsVersion(), cipherInfo);
}

void CipherHandler::onDataChannel(const QString &cipher)
{
    m_stateTracker.dataCipherChanged(cipher);
}

void CipherHandler::on(const OpenVpnStateConnecting &)
{
    reset();
}

void CipherHandler::on(const OpenVpnStateReconnecting &)
{
    reset();
}

void CipherHandler::reset()
{
    m_controlChannelTls = OpenVpnConfigTls();
    m_stateTracker.tlsCipherChanged(false, m_controlChannelTls.getTlsVersion(), QString());
    m_stateTracker.dataCipherChanged(QString());
}

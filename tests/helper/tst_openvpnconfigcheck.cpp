/*
 * Tests the helper's guard over OpenVPN configurations before the engine gets them: the tokenizer
 * that splits a line into words as the engine does, the check that refuses a configuration with a
 * line and a reason, the rewrite that hands the engine plain or double-quoted words with files
 * swapped for resolved paths, the reading of TCP dial destinations, and EngineFiles, which copies
 * a file only from inside one directory. Each _data slot feeds rows to the slot of the same name
 * through QFETCH. The helpers refusal and destinations convert between QByteArray and the
 * std::string interface, so each row compares plain strings. An empty refusal always means the
 * configuration was accepted.
 */
#include "Lab.h"
#include "TestFiles.h"
#include "catalogue/LocalConfigSource.h"
#include "catalogue/zip_archive.h"
#include "helper/EngineFiles.h"
#include "helper/IllegalArgumentException.h"
#include "helper/OpenVpnConfigCheck.h"
#include "helper/OpenVpnConfigTokenizer.h"
#include "helper/OpenVpnDialDestinations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using stelvane::EngineFiles;
using stelvane::IllegalArgumentException;
using stelvane::OpenVpnConfigCheck;
using stelvane::OpenVpnConfigTokenizer;
using stelvane::OpenVpnDialDestinations;

namespace {

// Returns the check's reason for refusing the whole configuration, or an empty string when it
// passes; legitimate compares against QString() for that reason.
QString refusal(const QByteArray &config)
{
    // QByteArray::toStdString copies by length, not up to the first NUL, so the NUL-byte rows
    // reach the check with their NUL intact.
    return QString::fromStdString(OpenVpnConfigCheck::refusal(config.toStdString()));
}

// The TCP destinations of a configuration "c.conf" and the helper's remote
// and proxy ("HOST PORT") arguments, each as "ARGUMENT=VALUE LINE HOST PORT";
// the refusal alone when it is refused.
QStringList destinations(const QByteArray &config, const QStringList &remotes = {}, const QString &proxy = {})
{
    // Stands for the helper's own arguments; configFile labels every destination read from the
    // configuration, which is why those results begin "configFile=c.conf".
    OpenVpnDialDestinations::Arguments arguments;
    arguments.configFile = "c.conf";
    for (const QString &remote : remotes)
        arguments.remotes.push_back(remote.toStdString());
    arguments.proxy = !proxy.isEmpty();
    arguments.proxyAddress = proxy.section(' ', 0, 0).toStdString();
    arguments.proxyPort = proxy.section(' ', 1).toInt();
    std::vector<stelvane::DialDestination> found;
    std::string refusal;
    // On refusal the list holds the refusal text alone, so a row expecting a refusal compares a
    // one-element list.
    if (!OpenVpnDialDestinations::read(config.toStdString(), arguments, found, refusal))
        return {QString::fromStdString(refusal)};
    QStringList result;
    for (const stelvane::DialDestination &d : found)
        result << QString("%1=%2 %3 %4 %5")
                      .arg(QString::fromStdString(d.argument), QString::fromStdString(d.value))
                      .arg(d.line)
                      .arg(QString::fromStdString(d.host))
                      .arg(d.port);
    // An empty list means nothing is dialed over TCP, which rows expecting none rely on and which
    // differs from a refusal.
    return result;
}

// Every directive whose argument names a file the engine would open, with a
// valid argument list for each.
const char *const FILE_DIRECTIVES[] = {
    "config %1",
    "cert %1",
    "key %1",
    "tls-auth %1 1",
    "tls-crypt %1",
    "tls-crypt-v2 %1",
    "dh %1",
    "crl-verify %1",
    "pkcs12 %1",
    "secret %1",
    "extra-certs %1",
    "capath %1",
    "auth-user-pass %1",
    "askpass %1",
    "http-proxy-user-pass %1",
    "http-proxy 192.0.2.1 3128 %1 basic",
    "socks-proxy 192.0.2.1 1080 %1",
    "status %1",
    "log %1",
    "log-append %1",
    "writepid %1",
    "replay-persist %1",
    "ifconfig-pool-persist %1",
    "dev-node %1",
    "cd %1",
    "chroot %1",
    "tmp-dir %1",
    "plugin %1",
    "up %1",
    "down %1",
    "route-up %1",
    "tls-verify %1",
    "management 127.0.0.1 7505 %1",
    "engine %1",
    "providers %1",
    "auth-gen-token-secret %1",
    "verify-hash %1",
    "peer-fingerprint %1",
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows its namesake
// reads with QFETCH.
class TestOpenVpnConfigCheck : public QObject
{
    Q_OBJECT

private slots:
    // The words as the engine splits them (checked against OpenVPN 2.6).
    void words_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("words");
        // An empty error means the line must split without failing; otherwise it names the exact
        // reason.
        QTest::addColumn<QString>("error");
        // Blanks and tabs, leading or repeated, only separate words; the newline ends the line.
        QTest::newRow("blanks") << QByteArray(" remote\ta  b \n") << QStringList {"remote", "a", "b"} << "";
        // A quote opening mid-line ends the word before it, so "plugin" and /x.so become two
        // words; the hostile rows depend on this to see the directive plugin.
        QTest::newRow("quote ends a word") << QByteArray("\"plugin\"/x.so\n") << QStringList {"plugin", "/x.so"} << "";
        // A quote inside a word that began unquoted is kept as a plain character.
        QTest::newRow("quote inside a word")
            << QByteArray("remote a\"b\" 1\n") << QStringList {"remote", "a\"b\"", "1"} << "";
        QTest::newRow("double quotes") << QByteArray("remote \"a b\\\"c\\\\\" 1\n")
                                       << QStringList {"remote", "a b\"c\\", "1"} << "";
        // Inside single quotes backslashes stay as they are.
        QTest::newRow("single quotes keep backslashes")
            << QByteArray("remote 'a\\b' 1\n") << QStringList {"remote", "a\\b", "1"} << "";
        QTest::newRow("escaped blank") << QByteArray("remote a\\ b 1\n") << QStringList {"remote", "a b", "1"} << "";
        // A pair of empty quotes still yields a word, counted like any other.
        QTest::newRow("empty word") << QByteArray("remote \"\" 1\n") << QStringList {"remote", "", "1"} << "";
        QTest::newRow("comment") << QByteArray("remote a #b\n") << QStringList {"remote", "a"} << "";
        QTest::newRow("semicolon comment") << QByteArray("remote a ;b\n") << QStringList {"remote", "a"} << "";
        // Only a ; or # after a blank starts a comment; inside a word ; is data.
        QTest::newRow("semicolon inside a word") << QByteArray("remote a;b\n") << QStringList {"remote", "a;b"} << "";
        // An escaped hash at the start still starts a comment, so the line yields no words and no
        // error.
        QTest::newRow("escaped hash is a comment") << QByteArray("\\#plugin x\n") << QStringList {} << "";
        // A backslash before any other character is an error, outside quotes and inside double
        // quotes alike.
        QTest::newRow("bad escape") << QByteArray("remote a\\b\n") << QStringList {}
                                    << "backslash before a character other than \\, \" or a blank";
        QTest::newRow("bad escape in quotes") << QByteArray("remote \"a\\b\"\n") << QStringList {}
                                              << "backslash before a character other than \\, \" or a blank";
        QTest::newRow("open double quote") << QByteArray("remote \"a\n") << QStringList {} << "no closing quote (\")";
        QTest::newRow("open single quote") << QByteArray("remote 'a\n") << QStringList {} << "no closing quote (')";
        // A backslash before the newline is refused instead of joining the next line.
        QTest::newRow("escaped line end") << QByteArray("remote a\\\n") << QStringList {} << "escaped line end";
        // The text may end without a newline, and a final lone backslash is refused.
        QTest::newRow("backslash at the end")
            << QByteArray("remote a\\") << QStringList {} << "backslash at the end of the text";
        // Sixteen words are the limit; the words after # are a comment and do not count.
        QTest::newRow("16 words") << QByteArray("a b c d e f g h i j k l m n o p # q\n")
                                  << QString("a b c d e f g h i j k l m n o p").split(' ') << "";
        QTest::newRow("17 words") << QByteArray("a b c d e f g h i j k l m n o p q\n") << QStringList {}
                                  << "more than 16 words";
    }

    // read must be true exactly when error is empty; words are compared only on success, so error
    // rows carry an empty list that is never checked.
    void words()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, words);
        QFETCH(QString, error);
        std::vector<std::string> result;
        std::string why;
        const bool read = OpenVpnConfigTokenizer::words(line.toStdString(), result, why);
        // Comparing the reason first makes a failure show the reason rather than a bare boolean
        // mismatch.
        QCOMPARE(QString::fromStdString(why), error);
        QCOMPARE(read, error.isEmpty());
        if (read) {
            QStringList got;
            for (const std::string &word : result)
                got << QString::fromStdString(word);
            QCOMPARE(got, words);
        }
    }

    void hostile_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("refusal");
        const QByteArray head = "client\ndev tun\n";
        QTest::newRow("quoted plugin") << QByteArray("\"plugin\"/tmp/evil.so\n")
                                       << "line 1: directive \"plugin\" is not allowed";
        QTest::newRow("quoted config") << head + "\"config\"/root/secret\n"
                                       << "line 3: directive \"config\" is not allowed";
        QTest::newRow("single-quoted") << QByteArray("'plugin' /tmp/evil.so\n")
                                       << "line 1: directive \"plugin\" is not allowed";
        // Two leading dashes are dropped from a directive name; with three only two go, leaving
        // "-plugin", which is still unknown and refused.
        QTest::newRow("double dash") << QByteArray("--plugin /tmp/evil.so\n")
                                     << "line 1: directive \"plugin\" is not allowed";
        QTest::newRow("three dashes") << QByteArray("---plugin /tmp/evil.so\n")
                                      << "line 1: directive \"-plugin\" is not allowed";
        // An escaped blank joins the name into one word, "plugin x", which is not a known
        // directive.
        QTest::newRow("escaped blank in name")
            << QByteArray("plugin\\ x\n") << "line 1: directive \"plugin x\" is not allowed";
        // ignore-unknown-option is itself refused on its own line, before the block behind it is
        // looked at.
        QTest::newRow("block behind ignore-unknown-option")
            << head + "ignore-unknown-option <ca>\n<ca> x\nplugin /tmp/evil.so\n</ca>\n"
            << "line 3: directive \"ignore-unknown-option\" is not allowed";
        // An opening tag must stand alone; "<ca> x" is read as a directive named "<ca>".
        QTest::newRow("tag with a word after it") << head + "<ca> x\nplugin /tmp/evil.so\n</ca>\n"
                                                  << "line 3: directive \"<ca>\" is not allowed";
        // Nothing may follow a closing tag on its line; the refusal names that line, 5.
        QTest::newRow("text after the closing tag") << head + "<ca>\nx\n</ca> plugin /tmp/evil.so\n"
                                                    << "line 5: text after </ca>";
        // An unclosed block is refused at the line where it opens.
        QTest::newRow("unclosed block") << head + "<ca>\nx\n"
                                        << "line 3: no </ca> for <ca>";
        // Only some directives may be inline blocks; even auth-user-pass, allowed bare as a
        // directive, is refused as a block.
        QTest::newRow("unknown block") << head + "<connection>\nremote 192.0.2.1\nplugin /x\n</connection>\n"
                                       << "line 3: inline block \"<connection>\" is not allowed";
        QTest::newRow("block of a plain directive") << head + "<verb>\n3\n</verb>\n"
                                                    << "line 3: inline block \"<verb>\" is not allowed";
        QTest::newRow("block of a refused directive") << head + "<up>\n/tmp/x\n</up>\n"
                                                      << "line 3: inline block \"<up>\" is not allowed";
        QTest::newRow("password block") << head + "<auth-user-pass>\nu\np\n</auth-user-pass>\n"
                                        << "line 3: inline block \"<auth-user-pass>\" is not allowed";
        // A stray closing tag is read as opening a block named "/ca", whose closing tag "<//ca>"
        // never comes.
        QTest::newRow("stray closing tag") << head + "</ca>\n"
                                           << "line 3: no <//ca> for </ca>";
        QTest::newRow("setenv opt") << QByteArray("setenv opt plugin /tmp/evil.so\n")
                                    << "line 1: directive \"setenv\" is not allowed";
        QTest::newRow("unknown directive") << head + "no-such-directive 1\n"
                                           << "line 3: directive \"no-such-directive\" is not allowed";
        // Directive names are case-sensitive.
        QTest::newRow("upper case") << QByteArray("CLIENT\n") << "line 1: directive \"CLIENT\" is not allowed";
        // auth-user-pass passes bare but is refused with a file argument.
        QTest::newRow("password file") << QByteArray("auth-user-pass /root/pass\n")
                                       << "line 1: directive \"auth-user-pass\" with these arguments is not allowed";
        QTest::newRow("server protocol") << QByteArray("proto tcp-server\n")
                                         << "line 1: directive \"proto\" with these arguments is not allowed";
        QTest::newRow("remote with server protocol")
            << QByteArray("remote 192.0.2.1 1194 tcp-server\n")
            << "line 1: directive \"remote\" with these arguments is not allowed";
        QTest::newRow("too many arguments")
            << QByteArray("client extra\n") << "line 1: directive \"client\" with these arguments is not allowed";
        // From 6 on the engine logs what it reads, from 9 on its bytes.
        for (const char *verbosity : {"6", "9", "11"})
            QTest::newRow(qPrintable(QString("verbosity ") + verbosity))
                << "verb " + QByteArray(verbosity) + "\n"
                << "line 1: directive \"verb\" with these arguments is not allowed";
        // Tokenizer errors come out as refusals prefixed with their line.
        QTest::newRow("broken quoting") << head + "remote \"192.0.2.1 1194\n"
                                        << "line 3: no closing quote (\")";
        QTest::newRow("NUL byte") << head + QByteArray("remote 192.0.2.1\0 plugin x\n", 27) << "line 3: NUL byte";
        QTest::newRow("NUL in a block") << head + QByteArray("<ca>\nx\0y\n</ca>\n", 15) << "line 4: NUL byte";
        // A carriage return mid-line is a control character, not a line end, so plugin never
        // starts a line of its own; only the CR of a CRLF ending passes.
        QTest::newRow("carriage return inside")
            << QByteArray("client\rplugin /tmp/evil.so\n") << "line 1: control character";
        QTest::newRow("vertical tab") << QByteArray("remote\v192.0.2.1\n") << "line 1: control character";
        // 7 bytes of "remote " plus 248 make 255 before the newline, one over the limit; the "254
        // bytes" row with 247 passes.
        QTest::newRow("over-long line") << "remote " + QByteArray(248, 'a') + "\n"
                                        << "line 1: longer than 254 bytes";
        // Lines inside a block have the same 254-byte limit.
        QTest::newRow("over-long block line") << "<ca>\n" + QByteArray(255, 'A') + "\n</ca>\n"
                                              << "line 2: longer than 254 bytes";
        // Raw, the line is 139 bytes; in double quotes each of the 120 backslashes doubles, giving
        // 16 + 1 + 2 + 240 = 259, over 254.
        QTest::newRow("too long once quoted") << "verify-x509-name '" + QByteArray(120, '\\') + "'\n"
                                              << "line 1: longer than 254 bytes once quoted for the engine";
        QTest::newRow("17 words") << QByteArray("remote a b c d e f g h i j k l m n o p\n")
                                  << "line 1: more than 16 words";
        // cert, key, tls-auth and tls-crypt point to their inline blocks, auth-user-pass gets the
        // argument reason, and every other directive in the list is refused outright; ca is absent
        // because a ca file is resolved by rewrite.
        for (const char *directive : FILE_DIRECTIVES) {
            const QByteArray line = QString(directive).arg("/root/secret").toUtf8();
            const QString name = QString(directive).section(' ', 0, 0);
            const QString reason =
                QStringList {"cert", "key", "tls-auth", "tls-crypt"}.contains(name)
                    ? "line 3: directive \"" + name + "\" names a file: only an inline block <" + name + "> is allowed"
                : name == "auth-user-pass" ? "line 3: directive \"auth-user-pass\" with these arguments is not allowed"
                                           : "line 3: directive \"" + name + "\" is not allowed";
            QTest::newRow(qPrintable("file: " + line)) << head + line + "\n" << reason;
        }
    }

    void hostile()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, refusal);
        // The leading :: picks the namespace helper rather than the QString that QFETCH declared
        // under the same name.
        QCOMPARE(::refusal(config), refusal);
    }

    void legitimate_data()
    {
        QTest::addColumn<QByteArray>("config");
        // One of each accepted directive, ca with a file name among them, plus each allowed inline
        // block.
        QTest::newRow("every allowed directive") << QByteArray(
            "client\npull\ntls-client\ndev tun\ndev-type tun\nproto udp\nremote vpn.example 1194 udp\n"
            "remote 192.0.2.1\nremote-random\nresolv-retry infinite\nconnect-retry-max 1\nnobind\nfloat\n"
            "persist-key\npersist-tun\nremote-cert-tls server\nverify-x509-name \"C=US, CN=server\" subject\n"
            "cipher AES-256-GCM\ndata-ciphers AES-256-GCM:AES-128-GCM\nauth SHA512\nkey-direction 1\n"
            "tls-version-min 1.2 or-highest\nreneg-sec 0\ncomp-lzo no\ncompress\nverb 3\nmute 20\nping 10\n"
            "ping-restart 60\nhand-window 30\nexplicit-exit-notify 2\nauth-user-pass\nauth-nocache\nroute-delay 2\n"
            "tun-mtu 1500\nmssfix 1450\nfragment 1300\nsndbuf 393216\nrcvbuf 393216\nallow-pull-fqdn\n"
            "ca ca.crt\n<ca>\nA\n</ca>\n<cert>\nB\n</cert>\n<key>\nC\n</key>\n<tls-auth>\nD\n</tls-auth>\n"
            "<tls-crypt>\nE\n</tls-crypt>\n");
        // A byte-order mark, CRLF endings, indentation, dashes, quoted words, blanks and a comment
        // around tags, and a last line with no newline all pass.
        QTest::newRow("comments, blanks, CRLF, BOM, dashes")
            << QByteArray("\xEF\xBB\xBF# a comment\r\n; another\r\n\r\n  --client   # why not\r\n\t'dev' \"tun\"\r\n"
                          "  <ca>  # inline\r\n x\r\n   </ca>  \r\nverb 3");
        // Inside a block, lines shaped like tags are data until the block's own closing tag.
        QTest::newRow("tags inside a block are data") << QByteArray("<ca>\n<cert>\n</cert>\n<//ca>\n</ca>\n");
        // 7 + 247 = 254 bytes, exactly at the limit.
        QTest::newRow("254 bytes") << "remote " + QByteArray(247, 'a') + "\n";
        // 0 and 5 pass; the hostile rows refuse 6 and above.
        QTest::newRow("the quietest and the most verbose verbosity") << QByteArray("verb 0\nverb 5\n");
    }

    void legitimate()
    {
        QFETCH(QByteArray, config);
        // No local shadows refusal here, so this is the namespace helper.
        QCOMPARE(refusal(config), QString());
    }

    // What the engine is given reads, by the same rules, as the same
    // directives on the same lines, each word plain or in double quotes.
    void rewrite_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("engineConfig");
        QTest::newRow("plain") << QByteArray("client\ndev tun\n") << QByteArray("client\ndev tun\n");
        // Dashes and comments go; single-quoted a\b is written as "a\\b", words that need it are
        // double-quoted, and plain words like udp stay plain.
        QTest::newRow("quotes and escapes")
            << QByteArray("--remote 'a\\b' \"c d\" udp # x\nverify-x509-name a\\\"b\\\\c name\n")
            << QByteArray("remote \"a\\\\b\" \"c d\" udp\nverify-x509-name \"a\\\"b\\\\c\" name\n");
        QTest::newRow("empty argument") << QByteArray("remote \"\"\n") << QByteArray("remote \"\"\n");
        // Comment and blank lines become empty lines, so each directive keeps its line number;
        // tags lose their blanks while block bodies, like " a", are kept as they are.
        QTest::newRow("lines kept") << QByteArray("# x\n\nclient\n  <ca>\n a\n\n   </ca> \n\n;y\nverb 3\n")
                                    << QByteArray("\n\nclient\n<ca>\n a\n\n</ca>\n\n\nverb 3\n");
        // Only the file name of ca is replaced, by the resolver's path, and quoted when it holds a
        // blank.
        QTest::newRow("file named by ca") << QByteArray("ca ca.crt\nca \"my ca.crt\"\n")
                                          << QByteArray("ca /sealed/ca.crt\nca \"/sealed/my ca.crt\"\n");
    }

    void rewrite()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, engineConfig);
        // The resolver gets the file name, fills the path the engine should open, and may set a
        // reason; returning true accepts the file.
        const OpenVpnConfigCheck::FileResolver sealed = [](const std::string &name, std::string &path, std::string &) {
            path = "/sealed/" + name;
            return true;
        };
        std::string written;
        std::string refusal;
        QVERIFY2(OpenVpnConfigCheck::rewrite(config.toStdString(), sealed, written, refusal), refusal.c_str());
        QCOMPARE(QByteArray::fromStdString(written), engineConfig);
        // Rewriting the output again, with a resolver that keeps each name, must give the same
        // text, so the engine's form reads as the same directives.
        std::string again;
        const OpenVpnConfigCheck::FileResolver same = [](const std::string &name, std::string &path, std::string &) {
            path = name;
            return true;
        };
        QVERIFY(OpenVpnConfigCheck::rewrite(written, same, again, refusal));
        QCOMPARE(QByteArray::fromStdString(again), engineConfig);
    }

    void fileRefusalNamesTheFile()
    {
        // A resolver that refuses every file; its reason is appended after the line, file and
        // directive.
        const OpenVpnConfigCheck::FileResolver none = [](const std::string &, std::string &, std::string &why) {
            why = "not readable by the caller";
            return false;
        };
        std::string written;
        std::string refusal;
        QVERIFY(!OpenVpnConfigCheck::rewrite("client\nca /root/ca.crt\n", none, written, refusal));
        QCOMPARE(QString::fromStdString(refusal),
                 QString("line 2: file \"/root/ca.crt\" of directive \"ca\": not readable by the caller"));
    }

    // The engine files of the built-in catalogue, and the configuration the
    // lab's tests give the engine, pass as they are.
    void catalogueAndLabConfigurationsPass()
    {
        // Constructed only for its side effect; Q_UNUSED silences the warning for a variable that
        // is never read.
        LocalConfigSource registersTheResources;
        Q_UNUSED(registersTheResources)
        QFile zip(":/config/default.zip");
        QVERIFY(zip.open(QIODevice::ReadOnly));
        // The archive is parsed from the bytes read into memory.
        const zip_archive archive(zip.readAll());
        int engineFiles = 0;
        for (const zip_file &file : archive.files) {
            // Only .conf entries count as engine files.
            if (!file.name.endsWith(".conf"))
                continue;
            ++engineFiles;
            QVERIFY2(refusal(archive.get_file_data(file)).isEmpty(),
                     qPrintable(file.name + ": " + refusal(archive.get_file_data(file))));
            // Read without helper arguments; the result is either empty or destinations from the
            // file, never a refusal, since a refusal would begin with "line".
            const QStringList dialed = destinations(archive.get_file_data(file));
            LAB_VERIFY2(dialed.isEmpty() || dialed.first().startsWith("configFile="),
                        file.name + ": " + dialed.join(", "));
        }
        // More than two engine files must have been seen, so the loop cannot pass because the
        // archive held none.
        QVERIFY(engineFiles > 2);

        // The lab's client configuration is written beside a ca.crt in a fresh directory and must
        // pass the check unchanged.
        QTemporaryDir dir;
        QVERIFY(
            TestFiles::write(dir.filePath("ca.crt"), "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"));
        QVERIFY(Lab::writeOpenVpnClientConfig(dir.filePath("lab.ovpn"), dir.path(), "198.51.100.1", 1194));
        QCOMPARE(refusal(TestFiles::read(dir.filePath("lab.ovpn"))), QString());
    }

    // What the engine dials over TCP, by its own rules: a remote's own port
    // and protocol, else those of "port"/"rport" and "proto" wherever they
    // stand, else 1194 over UDP; with a proxy, the proxy alone.
    void dialDestinations_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("remotes");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QStringList>("destinations");
        const QStringList none;
        QTest::newRow("remote, port, tcp") << QByteArray("client\nremote 192.0.2.1 443 tcp\n") << none << ""
                                           << QStringList {"configFile=c.conf 2 192.0.2.1 443"};
        QTest::newRow("remote without port") << QByteArray("proto tcp\nremote vpn.example\n") << none << ""
                                             << QStringList {"configFile=c.conf 2 vpn.example 1194"};
        // Without proto and without a protocol on the remote the engine uses UDP, so nothing is
        // dialed over TCP.
        QTest::newRow("UDP unless told") << QByteArray("remote 127.0.0.1 7505\n") << none << "" << none;
        QTest::newRow("proto after the remotes") << QByteArray("remote a 1\nremote b 2 udp\nproto tcp-client\n") << none
                                                 << "" << QStringList {"configFile=c.conf 1 a 1"};
        // tcp4, tcp6-client, tcp4-client and tcp6 all override proto udp as TCP.
        QTest::newRow("a remote's protocol over proto")
            << QByteArray("proto udp\nremote a 1 tcp4\nremote b 2 tcp6-client\nremote c 3 tcp4-client\nremote d 4 "
                          "tcp6\n")
            << none << ""
            << QStringList {"configFile=c.conf 2 a 1", "configFile=c.conf 3 b 2", "configFile=c.conf 4 c 3",
                            "configFile=c.conf 5 d 4"};
        QTest::newRow("UDP over IPv4 and IPv6")
            << QByteArray("proto tcp\nremote a 1 udp4\nremote b 2 udp6\nremote c 3 udp\n") << none << "" << none;
        // An unknown protocol is treated as TCP, so its destination is still listed and checked.
        QTest::newRow("an unknown protocol counts as TCP")
            << QByteArray("remote a 1 sctp\n") << none << "" << QStringList {"configFile=c.conf 1 a 1"};
        // port counts even after remote a, giving it 7505; remote b keeps its own 8.
        QTest::newRow("port") << QByteArray("proto tcp\nremote a\nport 7505\nremote b 8\n") << none << ""
                              << QStringList {"configFile=c.conf 2 a 7505", "configFile=c.conf 4 b 8"};
        // The later rport overrides port, so a is dialed at 2.
        QTest::newRow("rport after port") << QByteArray("proto tcp\nport 1\nrport 2\nremote a\n") << none << ""
                                          << QStringList {"configFile=c.conf 4 a 2"};
        QTest::newRow("quoted and with dashes") << QByteArray("--proto tcp\n--remote \"127.0.0.1\" '7505'\n") << none
                                                << "" << QStringList {"configFile=c.conf 2 127.0.0.1 7505"};
        QTest::newRow("remote arguments take the configuration's port and protocol")
            << QByteArray("proto tcp-client\nport 7000\nremote a 1\n") << QStringList {"127.0.0.1", "192.0.2.9"} << ""
            << QStringList {"configFile=c.conf 3 a 1", "remote=127.0.0.1 0 127.0.0.1 7000",
                            "remote=192.0.2.9 0 192.0.2.9 7000"};
        QTest::newRow("remote arguments over UDP") << QByteArray("client\n") << QStringList {"127.0.0.1"} << "" << none;
        // An HTTP proxy replaces every remote, the argument b too, and the one destination is the
        // proxy on its line.
        QTest::newRow("HTTP proxy instead of the remotes")
            << QByteArray("proto tcp\nremote a 1\nhttp-proxy 127.0.0.1 3128\n") << QStringList {"b"} << ""
            << QStringList {"configFile=c.conf 3 127.0.0.1 3128"};
        // Without a port a SOCKS proxy uses 1080, and it is dialed over TCP even for a UDP remote.
        QTest::newRow("SOCKS proxy, its port by default, for UDP too")
            << QByteArray("remote a 1 udp\nsocks-proxy 127.0.0.1\n") << none << ""
            << QStringList {"configFile=c.conf 2 127.0.0.1 1080"};
        QTest::newRow("proxy argument instead of the remotes")
            << QByteArray("proto tcp\nremote a 1\n") << QStringList {"b"} << "127.0.0.1 1080"
            << QStringList {"ProxyAddress=127.0.0.1 0 127.0.0.1 1080"};
        QTest::newRow("proxy argument for UDP") << QByteArray("remote a 1\n") << none << "proxy.example 3128"
                                                << QStringList {"ProxyAddress=proxy.example 0 proxy.example 3128"};

        // A port the engine reads in other ways, or that moves what was checked.
        const QString noNumber = " of a TCP destination is no number from 1 to 65535";
        // A port must be plain decimal from 1 to 65535: a sign, 72041, a service name, 0 and a
        // leading blank are each refused.
        QTest::newRow("port with a sign") << QByteArray("proto tcp\nremote a +7505\n") << none << ""
                                          << QStringList {"line 2: port \"+7505\"" + noNumber};
        QTest::newRow("port the engine truncates")
            << QByteArray("remote a 72041 tcp\n") << none << "" << QStringList {"line 1: port \"72041\"" + noNumber};
        QTest::newRow("service name") << QByteArray("remote a https tcp\n") << none << ""
                                      << QStringList {"line 1: port \"https\"" + noNumber};
        QTest::newRow("port 0") << QByteArray("remote a 0 tcp\n") << none << ""
                                << QStringList {"line 1: port \"0\"" + noNumber};
        QTest::newRow("the configuration's port for remote arguments")
            << QByteArray("proto tcp\nport \" 7505\"\n") << QStringList {"a"} << ""
            << QStringList {"line 2: port \" 7505\"" + noNumber};
        // A UDP remote is not dialed over TCP, so even a port that is no number passes.
        QTest::newRow("a UDP remote's port is not looked at") << QByteArray("remote a x udp\n") << none << "" << none;
        // An HTTP proxy without a port has the empty port, which is refused.
        QTest::newRow("HTTP proxy without port")
            << QByteArray("http-proxy 127.0.0.1\n") << none << "" << QStringList {"line 1: port \"\"" + noNumber};
        // Destination reading refuses a <connection> block on its own, apart from the check's
        // refusal.
        QTest::newRow("connection block")
            << QByteArray("client\n<connection>\nremote 127.0.0.1 1 tcp\n</connection>\n") << none << ""
            << QStringList {"line 2: a <connection> block is not read for destinations"};
        QTest::newRow("unreadable") << QByteArray("remote \"a\n") << none << ""
                                    << QStringList {"line 1: no closing quote (\")"};
    }

    void dialDestinations()
    {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, remotes);
        QFETCH(QString, proxy);
        QFETCH(QStringList, destinations);
        // The leading :: picks the namespace helper over the QStringList that QFETCH declared.
        QCOMPARE(::destinations(config, remotes, proxy), destinations);
    }

    void files_data()
    {
        // @DIR@ and @ROOT@ stand for the temporary directories and are replaced in files() once
        // those exist.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("relative") << "ok.conf"
                                  << "";
        QTest::newRow("in a subdirectory") << "sub/ok.conf"
                                           << "";
        QTest::newRow("absolute inside") << "@DIR@/ok.conf"
                                         << "";
        QTest::newRow("through ..") << "../outside.conf"
                                    << "outside the configuration directory";
        QTest::newRow("absolute outside") << "@ROOT@/outside.conf"
                                          << "outside the configuration directory";
        // The link's name is inside the directory but its target is not, so it is refused as
        // outside.
        QTest::newRow("link to outside") << "link.conf"
                                         << "outside the configuration directory";
        // A directory and a fifo are both refused as not regular files.
        QTest::newRow("directory") << "sub"
                                   << "not a regular file of at most 1 MiB";
        QTest::newRow("fifo") << "fifo"
                              << "not a regular file of at most 1 MiB";
        QTest::newRow("missing") << "none.conf"
                                 << "not found";
        // An empty name is refused as not found.
        QTest::newRow("empty name") << ""
                                    << "not found";
        // "." is the directory itself, refused as outside it rather than as a directory.
        QTest::newRow("the directory itself") << "."
                                              << "outside the configuration directory";
    }

    void files()
    {
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        // Layout: root/conf holds ok.conf, sub/ok.conf, fifo and link.conf, a link to
        // root/outside.conf, which lies beyond conf.
        QTemporaryDir root;
        const QString dir = root.path() + "/conf";
        QVERIFY(QDir().mkpath(dir + "/sub"));
        QVERIFY(TestFiles::write(dir + "/ok.conf", "client\n"));
        QVERIFY(TestFiles::write(dir + "/sub/ok.conf", "client\n"));
        QVERIFY(TestFiles::write(root.path() + "/outside.conf", "client\n"));
        QVERIFY(QFile::link(root.path() + "/outside.conf", dir + "/link.conf"));
        // mkfifo returns 0 on success.
        QVERIFY(mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600) == 0);
        file.replace("@DIR@", dir).replace("@ROOT@", root.path());
        EngineFiles files(dir.toStdString());
        // directory() must equal the canonical path, so a temporary path through a link is
        // compared in its resolved form.
        QCOMPARE(QString::fromStdString(files.directory()), QFileInfo(dir).canonicalFilePath());
        QString failure;
        try {
            // The second argument names the helper argument in the exception text,
            // "configFile=FILE (reason)"; on success the returned path must read back the same
            // bytes.
            const std::string path = files.sealedCopy(file.toStdString(), "configFile");
            QCOMPARE(TestFiles::read(QString::fromStdString(path)), QByteArray("client\n"));
        } catch (const IllegalArgumentException &e) {
            failure = QString::fromStdString(e.toString());
        }
        // An empty refusal means no exception may be thrown.
        if (refusal.isEmpty())
            QCOMPARE(failure, QString());
        else
            QCOMPARE(failure, "IllegalArgumentException: configFile=" + file + " (" + refusal + ")");
    }

    // The engine reads the copy as it was when checked.
    void sealedCopiesCannotChange()
    {
        QTemporaryDir dir;
        EngineFiles files(dir.path().toStdString());
        // seal must return a /proc/self/fd/ path, a descriptor this process holds, rather than a
        // name on disk.
        const QString path = QString::fromStdString(files.seal("client\n"));
        QVERIFY(path.startsWith("/proc/self/fd/"));
        QFile copy(path);
        // Any one of a refused open, a write of nothing, or a failed flush passes; what counts is
        // that the content stays the same.
        QVERIFY(!copy.open(QIODevice::WriteOnly | QIODevice::Append) || copy.write("plugin /x\n") <= 0
                || !copy.flush());
        copy.close();
        // Reading through the same path again must give exactly the sealed bytes.
        QCOMPARE(TestFiles::read(path), QByteArray("client\n"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the moc include supplies the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOpenVpnConfigCheck)
#include "tst_openvpnconfigcheck.moc"

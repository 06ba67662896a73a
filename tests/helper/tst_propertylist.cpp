/*
 * Checks the property-list parser and writer on a sample bundle Info.plist, and the dock-icon
 * update built on them. The parse tests feed the fixed sample, or malformed text from a data
 * table, to PropertyList::parse and compare what serialize gives back. The dock-icon tests write
 * the sample to a temporary folder and run SetDockIconVisibility::updatePropertyList on it. They
 * then parse the result again and compare file metadata taken with stat before and after. Each
 * test makes its own temporary folder, so no state passes between tests.
 */
#include "helper/SetDockIconVisibility.h"

#include "helper/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using stelvane::PlistValue;
using stelvane::PropertyList;
using stelvane::SetDockIconVisibility;

namespace {

// A sample list that mixes an XML comment, escaped key and value text, a numeric character
// reference, an array of booleans and a real, and the empty forms <dict/> and <string/>. One parse
// therefore reaches each kind of value the tests check. Its top dictionary has six keys.
const char INFO_PLIST[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>CFBundleExecutable</key>\n"
    "\t<string>OrvalVPN</string>\n"
    "\t<!-- a comment -->\n"
    "\t<key>Name &amp; more</key>\n"
    "\t<string>a &lt;b&gt; &#233;</string>\n"
    "\t<key>Count</key>\n"
    "\t<integer>3</integer>\n"
    "\t<key>Flags</key>\n"
    "\t<array>\n"
    "\t\t<true/>\n"
    "\t\t<false/>\n"
    "\t\t<real>1.5</real>\n"
    "\t</array>\n"
    "\t<key>Empty</key>\n"
    "\t<dict/>\n"
    "\t<key>Blank</key>\n"
    "\t<string/>\n"
    "</dict>\n"
    "</plist>\n";

// The whole file, or an empty array when the file cannot be opened, so a missing file compares
// unequal to any non-empty expectation.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened for writing and a single write put out every byte; WriteOnly
// truncates a file that already exists.
bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class TestPropertyList : public QObject
{
    Q_OBJECT

private slots:
    void parsesAndWritesBackTheSameList()
    {
        PlistValue root;
        PropertyList::Error error;
        QVERIFY(PropertyList::parse(INFO_PLIST, root, error));
        QVERIFY(root.isDictionary());
        // Entities come back decoded: &amp; in the key, &lt; and &gt; in the value, and &#233; as
        // the two UTF-8 bytes the expected string spells out.
        QCOMPARE(root.value("Name & more")->text(), std::string("a <b> \xc3\xa9"));
        QCOMPARE(root.value("Count")->type(), PlistValue::Type::Integer);
        QCOMPARE(root.value("Flags")->items().size(), size_t(3));
        // <string/> parses to an empty text, not to a missing value.
        QCOMPARE(root.value("Blank")->text(), std::string());
        const std::string written = PropertyList::serialize(root);
        PlistValue again;
        // A second parse and write of the written text must give it back byte for byte, so
        // serialize is stable on its own output.
        QVERIFY(PropertyList::parse(written, again, error));
        QCOMPARE(PropertyList::serialize(again), written);
        // On output the angle brackets are escaped again, while the accented character stays as
        // raw UTF-8 bytes.
        QVERIFY(written.find("<string>a &lt;b&gt; \xc3\xa9</string>") != std::string::npos);
        // An empty dictionary is written in its short form, indented one tab under the top
        // dictionary.
        QVERIFY(written.find("\t<key>Empty</key>\n\t<dict/>\n") != std::string::npos);
    }

    void refusesMalformedLists_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a plist") << QByteArray("<html></html>");
        // Each row is text the parser must refuse: a dictionary left open, a value with no key
        // before it, a key given twice, an entity it does not know, or text after the closing tag.
        QTest::newRow("unclosed dict") << QByteArray("<plist><dict><key>a</key><string>b</string></plist>");
        QTest::newRow("value without key") << QByteArray("<plist><dict><string>b</string></dict></plist>");
        QTest::newRow("duplicate key") << QByteArray(
            "<plist><dict><key>a</key><true/><key>a</key><false/></dict></plist>");
        QTest::newRow("unknown entity") << QByteArray("<plist><string>&bogus;</string></plist>");
        QTest::newRow("trailing text") << QByteArray("<plist><true/></plist>junk");
        // Two hundred nested arrays, balanced and otherwise valid; the row passes only if the
        // parser gives up at some nesting depth below that.
        QTest::newRow("deep nesting") << QByteArray("<plist>") + QByteArray("<array>").repeated(200)
                                             + QByteArray("</array>").repeated(200) + QByteArray("</plist>");
    }

    void refusesMalformedLists()
    {
        QFETCH(QByteArray, xml);
        PlistValue root;
        PropertyList::Error error;
        QVERIFY(!PropertyList::parse(xml.toStdString(), root, error));
        // A refusal fills both message fields, not just the return value.
        QVERIFY(!error.failureReason.empty());
        QVERIFY(!error.recoverySuggestion.empty());
    }

    void dockIconFlag_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("value");
        // LSUIElement holds the inverse of visibility as a string: visible writes "0" and hidden
        // writes "1".
        QTest::newRow("visible") << true << "0";
        QTest::newRow("hidden") << false << "1";
    }

    // The list is replaced whole, keeps every other key, its owner and mode.
    void dockIconFlag()
    {
        QFETCH(bool, visible);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.path() + "/Info.plist";
        QVERIFY(writeAll(path, INFO_PLIST));
        // A mode other than the usual default, so a kept mode shows the update preserved it rather
        // than getting it by chance.
        QVERIFY(chmod(QFile::encodeName(path).constData(), 0640) == 0);
        struct stat before
        {};
        QVERIFY(stat(QFile::encodeName(path).constData(), &before) == 0);
        QCOMPARE(SetDockIconVisibility::updatePropertyList(path.toStdString(), visible), 0);
        PlistValue root;
        PropertyList::Error error;
        QVERIFY(PropertyList::parse(readAll(path).toStdString(), root, error));
        QCOMPARE(QString::fromStdString(root.value("LSUIElement")->text()), value);
        QCOMPARE(root.value("LSUIElement")->type(), PlistValue::Type::String);
        QCOMPARE(root.value("CFBundleExecutable")->text(), std::string("OrvalVPN"));
        // The sample's six keys plus LSUIElement make seven, so no key was dropped or added twice.
        QCOMPARE(root.entries().size(), size_t(7));
        struct stat after
        {};
        QVERIFY(stat(QFile::encodeName(path).constData(), &after) == 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        // A new inode means the update wrote another file and moved it over the old one, instead
        // of rewriting the old one in place.
        QVERIFY(after.st_ino != before.st_ino);
        // Only Info.plist remains, hidden files counted, so the update left no temporary file
        // behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void dockIconFlagLeavesBadListsAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("array at the top") << QByteArray("<plist><array><string>x</string></array></plist>");
        QTest::newRow("not a property list") << QByteArray("garbage");
    }

    void dockIconFlagLeavesBadListsAlone()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.path() + "/Info.plist";
        QVERIFY(writeAll(path, content));
        // The result is -1 both for a top-level array and for text that is no list at all. The
        // file stays as it was, with no temporary file beside it.
        QCOMPARE(SetDockIconVisibility::updatePropertyList(path.toStdString(), true), -1);
        QCOMPARE(readAll(path), content);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void dockIconFlagRefusesMissingAndLinkedLists()
    {
        QTemporaryDir dir;
        // A path with no file behind it gives -1.
        QCOMPARE(SetDockIconVisibility::updatePropertyList((dir.path() + "/Info.plist").toStdString(), true), -1);
        QVERIFY(writeAll(dir.path() + "/target.plist", INFO_PLIST));
        // Info.plist as a symbolic link to a valid list is refused too, and the target it points
        // at is left as written.
        QVERIFY(QFile::link(dir.path() + "/target.plist", dir.path() + "/Info.plist"));
        QCOMPARE(SetDockIconVisibility::updatePropertyList((dir.path() + "/Info.plist").toStdString(), true), -1);
        QCOMPARE(readAll(dir.path() + "/target.plist"), QByteArray(INFO_PLIST));
    }
};

QTEST_GUILESS_MAIN(TestPropertyList)
#include "tst_propertylist.moc"

/*
 * Tests how IniFile loads, looks up and saves without changing untouched bytes. Files are written
 * in several encodings and line endings, read through value(), changed with setValue(), saved, and
 * compared byte for byte with the expected file. Sections and keys match regardless of case,
 * including Turkish letters. A new key goes to the end of its section, and a new section goes to
 * the end of the file. A new file is written as UTF-8 with mode 0600, which a rewrite keeps.
 */
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "core/Cp1254.h"
#include "settings/IniFile.h"

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void roundTripKeepsEncodingAndLines_data();
    void roundTripKeepsEncodingAndLines();
    void lookup_data();
    void lookup();
    void handEditedLinesKeepTheirBytes_data();
    void handEditedLinesKeepTheirBytes();
    void newKeyGoesToEndOfItsSection();
    void newFileIsUtf8WithOwnerOnlyMode();
    void rewriteKeepsMode();

private:
    // One temporary directory serves the whole test object. Data rows either write their own file
    // name or overwrite the same one.
    QTemporaryDir dir_;
};

namespace {
// A file as an older installation might have left it: comments, an unknown
// line, a blank separator, Turkish key names.
const QString kOriginal = QStringLiteral(
    "; Telvora ayarları\n"
    "[Veritabani]\n"
    "SMS Table gönderildidurumu (int) Field Name=DURUM\n"
    "garbage line without equals\n"
    "\n"
    "[Guncelleme]\n"
    "Tablolar Yaratıldı=0\n");
// kEdited is the same as kOriginal except that one value changes from 0 to 1. Comments, the line
// without '=' and the blank line must all survive the save.
const QString kEdited =
    QString(kOriginal).replace(QStringLiteral("Yaratıldı=0"), QStringLiteral("Yaratıldı=1"));

// Returns the file bytes for an encoding tag: UTF-16 LE or BE with or without a byte order mark,
// UTF-8 with a BOM, Windows-1254, or plain UTF-8 for any other tag.
QByteArray encode(const QString& text, const QByteArray& encoding) {
    if (encoding.startsWith("utf-16")) {
        // "utf-16le-no-bom" also starts with "utf-16le", so only the suffix decides whether a BOM
        // is written.
        const bool le = encoding.startsWith("utf-16le");
        QStringEncoder e(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        const QByteArray bom = encoding.endsWith("no-bom") ? QByteArray()
                               : le                        ? QByteArray("\xFF\xFE")
                                                           : QByteArray("\xFE\xFF");
        return bom + QByteArray(e.encode(text));
    }
    if (encoding == "utf-8-bom") return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (encoding == "cp1254") return Cp1254::encode(text);
    return text.toUtf8();
}
}  // namespace

void TestIniFile::roundTripKeepsEncodingAndLines_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("crlf");
    QTest::newRow("utf-16le with BOM, CRLF") << QByteArray("utf-16le") << true;
    QTest::newRow("utf-16le without BOM, CRLF") << QByteArray("utf-16le-no-bom") << true;
    QTest::newRow("utf-16be with BOM") << QByteArray("utf-16be") << false;
    QTest::newRow("utf-16be without BOM, CRLF") << QByteArray("utf-16be-no-bom") << true;
    QTest::newRow("utf-8 with BOM") << QByteArray("utf-8-bom") << false;
    QTest::newRow("utf-8 without BOM, CRLF") << QByteArray("utf-8") << true;
    QTest::newRow("windows-1254") << QByteArray("cp1254") << true;
}

void TestIniFile::roundTripKeepsEncodingAndLines() {
    QFETCH(QByteArray, encoding);
    QFETCH(bool, crlf);
    auto withEol = [crlf](QString s) {
        return crlf ? s.replace(u'\n', QStringLiteral("\r\n")) : s;
    };
    const QString path =
        dir_.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ini"));
    writeBytes(path, encode(withEol(kOriginal), encoding));

    // Lookups use Turkish case rules: "GÖNDERİLDİDURUMU" matches "gönderildidurumu". The section
    // name matches in another case too.
    IniFile ini = IniFile::load(path);
    QCOMPARE(ini.value(QStringLiteral("veritabani"),
                       QStringLiteral("SMS TABLE GÖNDERİLDİDURUMU (INT) FIELD NAME")),
             QStringLiteral("DURUM"));
    // "tablolar yaratildi" must match the existing "Tablolar Yaratıldı" line, so its value is
    // replaced in place rather than a new key being appended.
    ini.setValue(QStringLiteral("GUNCELLEME"), QStringLiteral("tablolar yaratildi"),
                 QStringLiteral("1"));
    ini.save();
    // The saved bytes must keep the original's encoding, BOM or lack of one, and line endings.
    QCOMPARE(readBytes(path), encode(withEol(kEdited), encoding));
}

void TestIniFile::lookup_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");  // invalid: missing
    const QString longValue(3000, u'x');
    // Spaces around the key and value are trimmed. Only the first '=' splits the line, so "a=b"
    // stays whole.
    QTest::newRow("value after first '=' trimmed") << "[S]\n  K  =  a=b  \n"
                                                   << "S"
                                                   << "K" << QVariant(QStringLiteral("a=b"));
    QTest::newRow("empty value is present") << "[S]\nK=\n"
                                            << "S"
                                            << "K" << QVariant(QString(""));
    // Values are cut at 2047 characters, so a value of 3000 x's reads back as 2047.
    QTest::newRow("2047-character cut") << "[S]\nK=" + longValue + "\n"
                                        << "S"
                                        << "K" << QVariant(QString(2047, u'x'));
    QTest::newRow("Turkish letters in any case")
        << "[Tarama]\nVeritabanı Kontral Aralığı (Sn)=30\n"
        << "TARAMA"
        << "VERİTABANI KONTRAL ARALIĞI (SN)" << QVariant(QStringLiteral("30"));
    // K in section A cannot be seen from the empty section B.
    QTest::newRow("key of another section") << "[A]\nK=1\n[B]\n"
                                            << "B"
                                            << "K" << QVariant();
    // A line starting with ';' is a comment and gives no key, even when it contains '='.
    QTest::newRow("comment is no key") << "[S]\n;K=1\n"
                                       << "S"
                                       << ";K" << QVariant();
    // Since keys ignore case, k repeats K and the first value wins.
    QTest::newRow("first of two keys") << "[S]\nK=1\nk=2\n"
                                       << "S"
                                       << "K" << QVariant(QStringLiteral("1"));
}

void TestIniFile::lookup() {
    QFETCH(QString, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    const QString path = dir_.filePath(QStringLiteral("lookup.ini"));
    writeBytes(path, content.toUtf8());
    const auto value = IniFile::load(path).value(section, key);
    QCOMPARE(value.has_value(), expected.isValid());
    if (value) QCOMPARE(*value, expected.toString());
}

// Files as hand edits leave them: each line keeps its own encoding and ending,
// and a line that is not written to goes back byte for byte.
void TestIniFile::handEditedLinesKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");  // read from [S], then "Yeni Ş=ğ" is added there
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("after");
    const QByteArray utf8Key = QStringLiteral("Aralığı").toUtf8();
    const QByteArray ansiKey = Cp1254::encode(QStringLiteral("Aralığı"));
    const QByteArray utf8New = QStringLiteral("Yeni Ş=ğ").toUtf8();
    const QByteArray ansiNew = Cp1254::encode(QStringLiteral("Yeni Ş=ğ"));
    // The comment's byte is not valid UTF-8, yet it goes back unchanged, and the new line is
    // written in UTF-8.
    QTest::newRow("utf-8 file with one Windows-1254 comment")
        << "; d\xFCzenlendi\n[S]\n" + utf8Key + "=1\n"
        << "Aralığı"
        << "1"
        << "; d\xFCzenlendi\n[S]\n" + utf8Key + "=1\n" + utf8New + "\n";
    // Here the new line is encoded in Windows-1254 like the file's key line. The one UTF-8 comment
    // and the lone non-UTF-8 comment byte keep their own bytes.
    QTest::newRow("Windows-1254 file with one utf-8 line")
        << "[S]\n; " + utf8Key + "\n" + ansiKey + "=2\n; \xDE\n"
        << "Aralığı"
        << "2"
        << "[S]\n; " + utf8Key + "\n" + ansiKey + "=2\n; \xDE\n" + ansiNew + "\n";
    // The new line takes the file's CRLF ending. It lands at the end of [S], after the LF-ended
    // password line and before [T].
    QTest::newRow("CRLF file with a password added with LF")
        << QByteArray("[S]\r\nUser=u\r\nPassword=p\n[T]\r\n") << "Password"
        << "p"
        << "[S]\r\nUser=u\r\nPassword=p\n" + utf8New + "\r\n[T]\r\n";
    QTest::newRow("LF file with one CRLF line") << QByteArray("[S]\nA=1\r\nB=2\nC=3\n") << "B"
                                                << "2"
                                                << "[S]\nA=1\r\nB=2\nC=3\n" + utf8New + "\n";
    // The unterminated last line gets the file's CRLF when a line is added after it, and the new
    // last line is then written without an ending.
    QTest::newRow("last line without an ending") << QByteArray("[S]\r\nA=1") << "A"
                                                 << "1"
                                                 << "[S]\r\nA=1\r\n" + utf8New;
}

void TestIniFile::handEditedLinesKeepTheirBytes() {
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QByteArray, after);
    const QString path = dir_.filePath(QStringLiteral("edited.ini"));
    writeBytes(path, before);
    IniFile ini = IniFile::load(path);
    QCOMPARE(ini.value(QStringLiteral("S"), key), std::optional<QString>(expected));
    ini.setValue(QStringLiteral("S"), QStringLiteral("Yeni Ş"), QStringLiteral("ğ"));
    ini.save();
    QCOMPARE(readBytes(path), after);
}

void TestIniFile::newKeyGoesToEndOfItsSection() {
    const QString path = dir_.filePath(QStringLiteral("append.ini"));
    writeBytes(path, "[A]\na=1\n\n[B]\nb=1\n");
    IniFile ini = IniFile::load(path);
    // "a" matches section A, so a2=2 goes after a=1 and before the blank line that separates A
    // from B.
    ini.setValue(QStringLiteral("a"), QStringLiteral("a2"), QStringLiteral("2"));
    // A section that does not exist yet is appended at the end of the file, together with its key.
    ini.setValue(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("3"));
    // "B" matches the key b regardless of case, so its value becomes 4 in place.
    ini.setValue(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("4"));
    ini.save();
    QCOMPARE(readBytes(path), QByteArray("[A]\na=1\na2=2\n\n[B]\nb=4\n[C]\nc=3\n"));
}

void TestIniFile::newFileIsUtf8WithOwnerOnlyMode() {
    const QString path = dir_.filePath(QStringLiteral("new.ini"));
    // Loading a file that does not exist gives an empty IniFile, and save() creates the file.
    IniFile ini = IniFile::load(path);
    ini.setValue(QStringLiteral("Guncelleme"), QStringLiteral("Tablolar Yaratıldı"),
                 QStringLiteral("0"));
    ini.save();
    QCOMPARE(readBytes(path), QStringLiteral("[Guncelleme]\nTablolar Yaratıldı=0\n").toUtf8());
    QCOMPARE(fileMode(path), 0600);
}

void TestIniFile::rewriteKeepsMode() {
    const QString path = dir_.filePath(QStringLiteral("mode.ini"));
    IniFile first = IniFile::load(path);
    first.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1"));
    first.save();
    // The second save rewrites an existing file and must leave its 0600 mode as it was.
    IniFile second = IniFile::load(path);
    second.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2"));
    second.save();
    QCOMPARE(fileMode(path), 0600);
    QCOMPARE(readBytes(path), QByteArray("[S]\nk=2\n"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"

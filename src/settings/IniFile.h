#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A profile (INI) file kept as its lines, so comments, unknown lines, line
// endings and the encoding survive a rewrite; only edited lines change.
// Hand-edited files may mix encodings and line endings: every 8-bit line is
// read as UTF-8 when it is valid UTF-8 and as Windows-1254 otherwise, and a
// line that is not written to goes back byte for byte.
class IniFile {
public:
    // The encoding new and edited lines are written in.
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Cp1254 };

    // A missing file loads as an empty document; an unreadable one raises.
    static IniFile load(const QString& path);

    // Section and key match without regard to letter case; the value is the
    // text after the first '=', trimmed, at most 2047 characters.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Replaces the key's value, or adds the key at the end of its section, or
    // the section at the end of the file.
    void setValue(const QString& section, const QString& key, const QString& value);
    // Writes the file back (a new one with mode 0600); raises on failure.
    void save() const;

    const QString& path() const { return path_; }
    Encoding encoding() const { return encoding_; }
    bool hasByteOrderMark() const { return bom_; }

    static constexpr int kMaxValueLength = 2047;

private:
    struct Line {
        QString text;    // decoded, without its ending
        QString eol;     // "\n", "\r\n", or empty for a last line without one
        QByteArray raw;  // the bytes read, ending excluded, while `kept`
        bool kept = false;
    };
    struct Range {
        qsizetype header = -1;  // line of the section header
        qsizetype end = 0;      // one past its last line
    };
    void decode(const QByteArray& bytes);
    void decodeEightBit(const QByteArray& bytes);
    void decodeWide(const QByteArray& bytes);
    std::optional<Range> findSection(const QString& section) const;
    qsizetype findKey(const Range& range, const QString& key) const;
    void insertLine(qsizetype at, const QString& text);
    QByteArray encodeText(const QString& text) const;
    QByteArray encoded() const;

    QString path_;
    Encoding encoding_ = Encoding::Utf8;
    bool bom_ = false;
    QString eol_ = QStringLiteral("\n");  // ending of new lines: the first line's
    QList<Line> lines_;
    bool exists_ = false;
};

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Section and key names compare in this form: trimmed, letter case and the
// Turkish i's folded. The list's filter row matches the same way.
QString foldName(QStringView s);

// A profile (INI) file kept as its lines, so comments, unknown lines, line
// endings and the encoding survive a rewrite; only edited lines change.
class IniFile {
public:
    enum class Encoding { Utf8, Utf8Bom, Utf16LE, Cp1254 };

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

    // Every key of a section, in file order.
    QStringList keys(const QString& section) const;

    const QString& path() const { return path_; }
    Encoding encoding() const { return encoding_; }

    static constexpr int kMaxValueLength = 2047;

private:
    struct Range {
        qsizetype header = -1;  // line of the section header
        qsizetype end = 0;      // one past its last line
    };
    std::optional<Range> findSection(const QString& section) const;
    qsizetype findKey(const Range& range, const QString& key) const;
    QByteArray encoded() const;

    QString path_;
    Encoding encoding_ = Encoding::Utf8;
    QString eol_ = QStringLiteral("\n");
    QStringList lines_;
    bool endsWithEol_ = true;
    bool exists_ = false;
};

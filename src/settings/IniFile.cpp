#include "settings/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "core/Cp1254.h"
#include "core/Errors.h"

// Case folding leaves the Turkish dotted capital alone and keeps the dotless
// small letter apart; all four i's compare equal here, so keys with Turkish
// letters match whatever the case they were typed in.
QString foldName(QStringView s) {
    QString f = s.trimmed().toString().toCaseFolded();
    for (QChar& c : f)
        if (c == QChar(0x0130) || c == QChar(0x0131)) c = u'i';
    return f.remove(QChar(0x0307));
}

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");

// Section name of a header line, or nothing for any other line.
std::optional<QString> headerName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return close < 0 ? t.mid(1) : t.mid(1, close - 1);
}

// Key name of a key line, or nothing for comments and lines without '='.
std::optional<QString> keyName(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    const QString t = line.trimmed();
    if (t.startsWith(u';') || t.startsWith(u'#')) return std::nullopt;
    return line.left(eq);
}

QString decode(const QByteArray& raw, IniFile::Encoding& encoding) {
    if (raw.startsWith(kUtf16LeBom)) {
        encoding = IniFile::Encoding::Utf16LE;
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(raw.mid(kUtf16LeBom.size()));
    }
    if (raw.startsWith(kUtf8Bom)) {
        encoding = IniFile::Encoding::Utf8Bom;
        return QString::fromUtf8(raw.mid(kUtf8Bom.size()));
    }
    if (isValidUtf8(raw)) {
        encoding = IniFile::Encoding::Utf8;
        return QString::fromUtf8(raw);
    }
    encoding = IniFile::Encoding::Cp1254;
    return Cp1254::decode(raw);
}
}  // namespace

IniFile IniFile::load(const QString& path) {
    IniFile ini;
    ini.path_ = path;
    QFile file(path);
    if (!file.exists()) return ini;
    if (!file.open(QIODevice::ReadOnly)) RaiseError(QStringLiteral("Unable to read %1").arg(path));
    const QString text = decode(file.readAll(), ini.encoding_);
    ini.exists_ = true;
    if (text.contains(QStringLiteral("\r\n"))) ini.eol_ = QStringLiteral("\r\n");
    ini.lines_ = text.split(ini.eol_);
    // A final line ending leaves an empty last element; keep that fact apart.
    ini.endsWithEol_ = !ini.lines_.isEmpty() && ini.lines_.last().isEmpty();
    if (ini.endsWithEol_) ini.lines_.removeLast();
    return ini;
}

std::optional<IniFile::Range> IniFile::findSection(const QString& section) const {
    const QString wanted = foldName(section);
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const auto name = headerName(lines_[i]);
        if (!name || foldName(*name) != wanted) continue;
        Range r{i, i + 1};
        while (r.end < lines_.size() && !headerName(lines_[r.end])) ++r.end;
        return r;
    }
    return std::nullopt;
}

qsizetype IniFile::findKey(const Range& range, const QString& key) const {
    const QString wanted = foldName(key);
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const auto name = keyName(lines_[i]);
        if (name && foldName(*name) == wanted) return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const auto range = findSection(section);
    if (!range) return std::nullopt;
    const qsizetype line = findKey(*range, key);
    if (line < 0) return std::nullopt;
    const QString& text = lines_[line];
    return text.mid(text.indexOf(u'=') + 1).trimmed().left(kMaxValueLength);
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    const auto range = findSection(section);
    if (!range) return out;
    for (qsizetype i = range->header + 1; i < range->end; ++i)
        if (const auto name = keyName(lines_[i])) out << name->trimmed();
    return out;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const auto range = findSection(section);
    if (!range) {
        lines_ << u'[' + section + u']' << key + u'=' + value;
        return;
    }
    const qsizetype line = findKey(*range, key);
    if (line >= 0) {
        lines_[line] = lines_[line].left(lines_[line].indexOf(u'=')) + u'=' + value;
        return;
    }
    // After the section's last non-blank line, so blank separators stay put.
    qsizetype at = range->end;
    while (at > range->header + 1 && lines_[at - 1].trimmed().isEmpty()) --at;
    lines_.insert(at, key + u'=' + value);
}

QByteArray IniFile::encoded() const {
    QString text = lines_.join(eol_);
    if (endsWithEol_ && !lines_.isEmpty()) text += eol_;
    switch (encoding_) {
        case Encoding::Utf16LE: {
            QStringEncoder e(QStringEncoder::Utf16LE);
            return kUtf16LeBom + QByteArray(e.encode(text));
        }
        case Encoding::Utf8Bom:
            return kUtf8Bom + text.toUtf8();
        case Encoding::Cp1254:
            return Cp1254::encode(text);
        case Encoding::Utf8:
            break;
    }
    return text.toUtf8();
}

void IniFile::save() const {
    const QString failure = QStringLiteral("Unable to write to %1").arg(path_);
    const QByteArray bytes = encoded();
    if (!exists_ && !QFile::exists(path_)) {
        // A new file holds passwords: readable by its owner only from the start.
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(bytes) != bytes.size() || !file.flush())
            RaiseError(failure);
        return;
    }
    QSaveFile file(path_);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        RaiseError(failure);
}

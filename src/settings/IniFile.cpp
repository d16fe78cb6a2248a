/*
 * Reads a profile file into a list of lines, finds sections and keys by folded name, edits or
 * appends lines, and writes the list back. load picks the encoding: a UTF-16 byte-order mark, else
 * a UTF-16 guess from NUL bytes, else 8-bit lines each decoded as UTF-8 or Windows-1254. Eight-bit
 * lines keep their raw bytes and go back unchanged until setValue edits them; UTF-16 lines and
 * every inserted or edited line are encoded anew, in the file's encoding.
 */
#include "settings/IniFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

#include "core/Cp1254.h"
#include "core/Errors.h"
#include "core/FileWriter.h"

// Case folding leaves the Turkish dotted capital alone and keeps the dotless
// small letter apart; all four i's compare equal here, so keys with Turkish
// letters match whatever the case they were typed in.
QString foldName(QStringView s) {
    // Trims before folding, so a key typed with spaces around it still matches; after the loop
    // U+0130, U+0131, 'I' and 'i' all end as 'i'.
    QString f = s.trimmed().toString().toCaseFolded();
    for (QChar& c : f)
        if (c == QChar(0x0130) || c == QChar(0x0131)) c = u'i';
    return f.remove(QChar(0x0307));
}

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");

// Section name of a header line, or nothing for any other line.
std::optional<QString> headerName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return close < 0 ? t.mid(1) : t.mid(1, close - 1);
}

// Key name of a key line, or nothing for comments and lines without '='.
std::optional<QString> keyName(const QString& line) {
    // The name is the text before the first '=', untrimmed, so callers trim or fold it; a ';' or
    // '#' comment line is skipped even when it holds '='.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    const QString t = line.trimmed();
    if (t.startsWith(u';') || t.startsWith(u'#')) return std::nullopt;
    return line.left(eq);
}

// An INI file is mostly ASCII, so UTF-16 without a byte-order mark shows as a
// NUL in every other byte: the high byte of each unit.
std::optional<IniFile::Encoding> wideByNuls(const QByteArray& bytes) {
    // At most the first 4096 bytes are looked at, rounded down to an even count; a file of odd
    // length is never taken as UTF-16 here.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (n < 2 || bytes.size() % 2) return std::nullopt;
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        evenNuls += bytes[i] == 0;
        oddNuls += bytes[i + 1] == 0;
    }
    const qsizetype units = n / 2;
    // For 100 bytes, units is 50: little-endian needs more than 25 NULs in the odd bytes and fewer
    // than 5 in the even ones; big-endian is the mirror case.
    if (oddNuls * 2 > units && evenNuls * 10 < units) return IniFile::Encoding::Utf16LE;
    if (evenNuls * 2 > units && oddNuls * 10 < units) return IniFile::Encoding::Utf16BE;
    return std::nullopt;
}

QStringConverter::Encoding wideConverter(IniFile::Encoding e) {
    return e == IniFile::Encoding::Utf16BE ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
}
}  // namespace

IniFile IniFile::load(const QString& path) {
    IniFile ini;
    ini.path_ = path;
    QFile file(path);
    if (!file.exists()) return ini;
    if (!file.open(QIODevice::ReadOnly)) raiseError(QStringLiteral("Unable to read %1").arg(path));
    ini.decode(file.readAll());
    ini.exists_ = true;
    // When the first line has no ending, or the file is empty, new lines keep the default "\n".
    if (!ini.lines_.isEmpty() && !ini.lines_.first().eol.isEmpty())
        ini.eol_ = ini.lines_.first().eol;
    return ini;
}

void IniFile::decode(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf16LeBom) || bytes.startsWith(kUtf16BeBom)) {
        encoding_ = bytes.startsWith(kUtf16LeBom) ? Encoding::Utf16LE : Encoding::Utf16BE;
        bom_ = true;
        return decodeWide(bytes.mid(2));
    }
    // UTF-16 found by its NULs is decoded with bom_ left false, so the file is saved without a
    // mark too.
    if (const auto wide = wideByNuls(bytes)) {
        encoding_ = *wide;
        return decodeWide(bytes);
    }
    bom_ = bytes.startsWith(kUtf8Bom);
    decodeEightBit(bom_ ? bytes.mid(kUtf8Bom.size()) : bytes);
}

// Split on LF; a CR before it belongs to the line's ending, which is kept.
void IniFile::decodeEightBit(const QByteArray& bytes) {
    qsizetype utf8Lines = 0;
    qsizetype ansiLines = 0;
    for (qsizetype from = 0; from < bytes.size();) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype stop = lf < 0 ? bytes.size() : lf;
        const bool crlf = lf >= 0 && stop > from && bytes[stop - 1] == '\r';
        Line line;
        line.raw = bytes.mid(from, stop - from - (crlf ? 1 : 0));
        line.eol = lf < 0 ? QString() : crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        // Marked kept so encoded() writes raw plus its ending instead of encoding text again,
        // leaving the line's bytes as read.
        line.kept = true;
        const bool ascii =
            std::all_of(line.raw.begin(), line.raw.end(), [](char c) { return uchar(c) < 0x80; });
        // Plain ASCII lines are valid UTF-8 but count for neither side. Two Windows-1254 lines
        // with Turkish letters against one such UTF-8 line give Cp1254 for new lines; a tie, or a
        // UTF-8 mark, gives UTF-8.
        if (isValidUtf8(line.raw)) {
            line.text = QString::fromUtf8(line.raw);
            utf8Lines += !ascii;
        } else {
            line.text = Cp1254::decode(line.raw);
            ++ansiLines;
        }
        lines_ << line;
        from = stop + 1;
    }
    // The file's main encoding: that of most lines that are not plain ASCII.
    encoding_ = !bom_ && ansiLines > utf8Lines ? Encoding::Cp1254 : Encoding::Utf8;
}

void IniFile::decodeWide(const QByteArray& bytes) {
    QStringDecoder decoder(wideConverter(encoding_));
    const QString text = decoder.decode(bytes);
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype lf = text.indexOf(u'\n', from);
        const qsizetype stop = lf < 0 ? text.size() : lf;
        const bool crlf = lf >= 0 && stop > from && text[stop - 1] == u'\r';
        lines_ << Line{text.mid(from, stop - from - (crlf ? 1 : 0)),
                       lf < 0 ? QString()
                       : crlf ? QStringLiteral("\r\n")
                              : QStringLiteral("\n"),
                       {},
                       false};
        from = stop + 1;
    }
}

std::optional<IniFile::Range> IniFile::findSection(const QString& section) const {
    // Only the first header with a matching folded name is used, its range running to the next
    // header or the file's end, so a later section of the same name is neither read nor written.
    const QString wanted = foldName(section);
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const auto name = headerName(lines_[i].text);
        if (!name || foldName(*name) != wanted) continue;
        Range r{i, i + 1};
        while (r.end < lines_.size() && !headerName(lines_[r.end].text)) ++r.end;
        return r;
    }
    return std::nullopt;
}

qsizetype IniFile::findKey(const Range& range, const QString& key) const {
    const QString wanted = foldName(key);
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const auto name = keyName(lines_[i].text);
        if (name && foldName(*name) == wanted) return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const auto range = findSection(section);
    if (!range) return std::nullopt;
    const qsizetype line = findKey(*range, key);
    if (line < 0) return std::nullopt;
    const QString& text = lines_[line].text;
    return text.mid(text.indexOf(u'=') + 1).trimmed().left(kMaxValueLength);
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    const auto range = findSection(section);
    if (!range) return out;
    for (qsizetype i = range->header + 1; i < range->end; ++i)
        if (const auto name = keyName(lines_[i].text)) out << name->trimmed();
    return out;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const auto range = findSection(section);
    if (!range) {
        insertLine(lines_.size(), u'[' + section + u']');
        insertLine(lines_.size(), key + u'=' + value);
        return;
    }
    const qsizetype line = findKey(*range, key);
    if (line >= 0) {
        Line& l = lines_[line];
        // The name part stays exactly as written, spaces included, and all after the first '=' is
        // replaced: "Dil = TR" set to EN becomes "Dil =EN". The line is no longer kept, so it is
        // encoded on save.
        l.text = l.text.left(l.text.indexOf(u'=')) + u'=' + value;
        l.kept = false;
        return;
    }
    // After the section's last non-blank line, so blank separators stay put.
    qsizetype at = range->end;
    while (at > range->header + 1 && lines_[at - 1].text.trimmed().isEmpty()) --at;
    // Header at 3, "a=1" at 4, a blank at 5 and the next header at 6 give end 6; the loop backs at
    // to 5, so the key lands after "a=1" and the blank stays before the next header.
    insertLine(at, key + u'=' + value);
}

void IniFile::insertLine(qsizetype at, const QString& text) {
    // A new line has no raw bytes and is not kept: it is encoded on save and ends with eol_.
    Line line{text, eol_, {}, false};
    // A last line without an ending keeps that place: the new last line has none.
    if (at == lines_.size() && !lines_.isEmpty() && lines_.last().eol.isEmpty()) {
        lines_.last().eol = eol_;
        line.eol.clear();
    }
    lines_.insert(at, line);
}

QByteArray IniFile::encodeText(const QString& text) const {
    switch (encoding_) {
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            QStringEncoder e(wideConverter(encoding_));
            return e.encode(text);
        }
        case Encoding::Cp1254:
            return Cp1254::encode(text);
        case Encoding::Utf8:
            break;
    }
    return text.toUtf8();
}

QByteArray IniFile::encoded() const {
    QByteArray bytes;
    // A mark is written only when one was read; Cp1254 never has bom_ set, so the last branch
    // means UTF-8.
    if (bom_) {
        bytes = encoding_ == Encoding::Utf16LE   ? kUtf16LeBom
                : encoding_ == Encoding::Utf16BE ? kUtf16BeBom
                                                 : kUtf8Bom;
    }
    // Kept lines get their ending as Latin-1, which holds for "\n" and "\r\n"; other lines are
    // encoded with their ending, so in UTF-16 the ending takes two bytes per character.
    for (const Line& line : lines_)
        bytes += line.kept ? line.raw + line.eol.toLatin1() : encodeText(line.text + line.eol);
    return bytes;
}

void IniFile::save() const {
    // Built first so the catch can put the path before the writer's own message; only
    // OperatorError is wrapped again, others pass through unchanged.
    const QString failure = QStringLiteral("Unable to write to %1").arg(path_);
    // A new file holds passwords: readable by its owner only from the start.
    try {
        writeFileWhole(path_, encoded(), 0600);
    } catch (const OperatorError& e) {
        raiseError(failure + QStringLiteral(": ") + e.message());
    }
}

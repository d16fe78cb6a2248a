/*
 * Writes each operator text as one flushed UTF-8 line, status to the out stream and messages and
 * errors to the err stream, and counts every message or error so sawError and lastError can be
 * read afterwards.
 */
#include "core/HeadlessPanel.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QStringList>
#include <cstdlib>

#include "core/Errors.h"

bool isJournalStream(std::FILE* stream) {
    const char* value = std::getenv("JOURNAL_STREAM");
    if (!value) return false;
    const QStringList parts = QString::fromLatin1(value).split(u':');
    struct stat st {};
    // A malformed value, or a stream whose descriptor cannot be stat'ed, counts as not the
    // journal.
    if (parts.size() != 2 || fstat(fileno(stream), &st) != 0) return false;
    return parts[0].toULongLong() == st.st_dev && parts[1].toULongLong() == st.st_ino;
}

HeadlessPanel::HeadlessPanel(std::FILE* out, std::FILE* err)
    : out_{out, isJournalStream(out)}, err_{err, isJournalStream(err)} {}

void HeadlessPanel::write(const Stream& stream, int priority, const QString& text) {
    QString line;
    if (stream.journal) {
        // The journal stamps lines itself and reads the priority of each line.
        const QString prefix = QStringLiteral("<%1>").arg(priority);
        // Every line gets the prefix: "a\nb" at priority 3 becomes "<3>a\n<3>b".
        line = prefix + QString(text).replace(u'\n', u'\n' + prefix);
    } else {
        line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + text;
    }
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream.file);
    // Flushed per line so nothing waits in the stdio buffer.
    std::fflush(stream.file);
}

void HeadlessPanel::noteError(const QString& text) {
    ++errorCount_;
    lastError_ = text;
}

void HeadlessPanel::setStatusText(const QString& text) { write(out_, 6, text.trimmed()); }

void HeadlessPanel::progress(const QString& text) { write(out_, 6, text); }

void HeadlessPanel::showMessage(const QString& text) {
    noteError(text);
    write(err_, 4, text);
}

void HeadlessPanel::showError(const QString& text) {
    // The full stop is added before counting, so lastError matches the line written.
    noteError(standardErrorText(text));
    write(err_, 3, standardErrorText(text));
}

#include "core/HeadlessPanel.h"

#include <QCoreApplication>
#include <QDateTime>

#include "core/Errors.h"

void HeadlessPanel::write(std::FILE* stream, const QString& text) {
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + text +
        u'\n';
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void HeadlessPanel::setStatusText(const QString& text) { write(out_, text.trimmed()); }

void HeadlessPanel::progress(const QString& text) { write(out_, text); }

void HeadlessPanel::showMessage(const QString& text) {
    sawError_ = true;
    write(err_, text);
}

void HeadlessPanel::showError(const QString& text) {
    sawError_ = true;
    write(err_, standardErrorText(text));
}

void HeadlessPanel::processEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

/*
 * Raises and reads the program's own errors, copies their exchange flags between errors, and
 * formats the application title and the standard error text.
 */
#include "core/Errors.h"

#include <QCoreApplication>
#include <QFileInfo>

OperatorError::OperatorError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

void raiseError(const QString& text) { throw OperatorError(text); }

QString errorText(const std::exception& e) {
    // An OperatorError gives its QString message directly; any other exception's what() is read as
    // UTF-8.
    if (const auto* own = dynamic_cast<const OperatorError*>(&e)) return own->message();
    return QString::fromUtf8(e.what());
}

QString applicationTitleFor(const QString& executablePath) {
    const QString base = QFileInfo(executablePath).completeBaseName();
    if (base.isEmpty()) return base;
    // "/usr/bin/TELVORA.bin" becomes "Telvora"; completeBaseName drops only the last suffix.
    return base.left(1).toUpper() + base.mid(1).toLower();
}

QString applicationTitle() {
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QStringLiteral("Telvora");
    return applicationTitleFor(path);
}

QString standardErrorText(const QString& message) {
    // Example: "Saved" ends in 'd', above '.', so gains one; "Done!" ends in '!', below it, and
    // stays.
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}

bool isOutcomeUnknown(const std::exception& e) {
    const auto* own = dynamic_cast<const OperatorError*>(&e);
    return own && own->outcomeUnknown();
}

Unreachable unreachableOf(const std::exception& e) {
    const auto* own = dynamic_cast<const OperatorError*>(&e);
    return own ? own->unreachable() : Unreachable::None;
}

void OperatorError::takeExchangeOf(const std::exception& e) {
    // A plain std::exception resets both flags to false and None.
    outcomeUnknown_ = isOutcomeUnknown(e);
    unreachable_ = unreachableOf(e);
}

#pragma once

#include <QString>
#include <stdexcept>

// Why a server could not be reached at all; None: it was, or the error is
// not about reaching one.
enum class Unreachable { None, NoConnection, NameNotResolved, TlsRefused, TimedOut };

// The program's own error: carries the text the operator will see.
class OperatorError : public std::runtime_error {
public:
    explicit OperatorError(const QString& message);
    const QString& message() const { return message_; }

    // The request reached the provider (or may have) and no whole answer came
    // back: the message may be out. Such a row must not be sent again at once.
    bool outcomeUnknown() const { return outcomeUnknown_; }
    void setOutcomeUnknown(bool on = true) { outcomeUnknown_ = on; }
    Unreachable unreachable() const { return unreachable_; }
    void setUnreachable(Unreachable why) { unreachable_ = why; }
    // What the error says of the exchange, kept when another error wraps it.
    void takeExchangeOf(const std::exception& e);

private:
    QString message_;
    bool outcomeUnknown_ = false;
    Unreachable unreachable_ = Unreachable::None;
};

// True for an error whose request may have reached the provider.
bool isOutcomeUnknown(const std::exception& e);
// Why the error's server could not be reached; None for any other error.
Unreachable unreachableOf(const std::exception& e);

[[noreturn]] void raiseError(const QString& text);

// Message text of any caught exception, for the handlers that show it.
QString errorText(const std::exception& e);

// The executable's file name without extension, first letter upper case, the rest
// lower case: "telvora" shows as "Telvora", as the window is titled.
QString applicationTitle();
QString applicationTitleFor(const QString& executablePath);

// Text of the standard error box: a full stop is added unless the text already
// ends in a character at or below '.' (space, punctuation, nothing at all).
QString standardErrorText(const QString& message);

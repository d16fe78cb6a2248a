/*
 * Sends every console box and modal dialog through one shared test state. A box first records its
 * kind, title and text. It then returns a queued answer, else the auto answer, else shows a
 * QMessageBox built from the requested button flags. Dialogs go through exec, which hands them to
 * the hook when one is set. Tests preset answers, read back what was asked with takeShown, and
 * clear it all with reset.
 */
#include "console/MessageBox.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

#include "core/Errors.h"

namespace {
// Lives for the whole program and is shared by every box, so a queued or automatic answer carries
// over into later tests until reset is called.
struct TestState {
    QQueue<MessageBox::Button> next;
    MessageBox::Button autoAnswer = MessageBox::NoButton;
    std::function<int(QDialog&)> dialogHook;
    QList<MessageBox::Shown> shown;
};

TestState& state() {
    static TestState s;
    return s;
}

struct ButtonDef {
    MessageBox::Button button;
    TextDef text;
    QMessageBox::ButtonRole role;
};

constexpr ButtonDef kButtons[] = {
    {MessageBox::Ok, ButtonTexts::kOk, QMessageBox::AcceptRole},
    {MessageBox::Yes, ButtonTexts::kYes, QMessageBox::YesRole},
    {MessageBox::No, ButtonTexts::kNo, QMessageBox::NoRole},
    {MessageBox::Cancel, ButtonTexts::kCancel, QMessageBox::RejectRole},
};

MessageBox::Button show(QWidget* parent, MessageBox::Kind kind, const QString& title,
                        const QString& text, int buttons) {
    TestState& s = state();
    // Recorded before any answer is chosen, so takeShown also lists boxes that were answered
    // without being shown.
    s.shown.append({kind, title, text});
    // The queue comes before the auto answer: after setNextAnswer(No) and setAutoAnswer(Yes), the
    // first box returns No and later boxes return Yes.
    if (!s.next.isEmpty()) return s.next.dequeue();
    if (s.autoAnswer != MessageBox::NoButton) return s.autoAnswer;

    // Indexed by the order of Kind: Information, Error, Question.
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Critical,
                                              QMessageBox::Question};
    QMessageBox box(icons[int(kind)], title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    QHash<QAbstractButton*, MessageBox::Button> answers;
    for (const ButtonDef& b : kButtons) {
        if (!(buttons & b.button)) continue;
        QPushButton* pb = box.addButton(b.text.text(), b.role);
        answers.insert(pb, b.button);
        // The first button added in kButtons order becomes the default, so a question defaults to
        // Yes.
        if (answers.size() == 1) box.setDefaultButton(pb);
    }
    box.exec();
    const auto answer = answers.constFind(box.clickedButton());
    // Closing the box with Escape or the title bar counts as its last button.
    return answer != answers.cend()         ? *answer
           : (buttons & MessageBox::Cancel) ? MessageBox::Cancel
                                            : MessageBox::Ok;
}
}  // namespace

MessageBox::Button MessageBox::information(QWidget* parent, const QString& title,
                                           const QString& text) {
    return show(parent, Kind::Information, title, text, Ok);
}

MessageBox::Button MessageBox::error(QWidget* parent, const QString& title, const QString& text) {
    return show(parent, Kind::Error, title, text, Ok);
}

MessageBox::Button MessageBox::question(QWidget* parent, const QString& title,
                                        const QString& text) {
    return show(parent, Kind::Question, title, text, Yes | No | Cancel);
}

int MessageBox::exec(QDialog& dialog) {
    if (state().dialogHook) return state().dialogHook(dialog);
    return dialog.exec();
}

void MessageBox::setNextAnswer(Button answer) { state().next.enqueue(answer); }

void MessageBox::setAutoAnswer(Button answer) { state().autoAnswer = answer; }

void MessageBox::setDialogHook(std::function<int(QDialog&)> hook) {
    state().dialogHook = std::move(hook);
}

// std::exchange returns the list and leaves it empty.
QList<MessageBox::Shown> MessageBox::takeShown() { return std::exchange(state().shown, {}); }

void MessageBox::reset() { state() = TestState{}; }

bool ConfirmBox(QWidget* parent, const QString& question) {
    // No and Cancel both give false.
    return MessageBox::question(parent, applicationTitle(), question) == MessageBox::Yes;
}

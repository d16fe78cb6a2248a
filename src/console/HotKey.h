#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Print Screen, with no modifier, grabbed for the whole X11 desktop through
// the X connection Qt already holds. Where that cannot be had (Wayland, no X,
// another program holds the key) nothing is grabbed and nothing is said.
class HotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit HotKey(QObject* parent = nullptr);
    ~HotKey() override;

    bool grab();
    void release();
    bool isGrabbed() const { return keycode_ != 0; }
    unsigned char keycode() const { return keycode_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void pressed();

private:
    unsigned char keycode_ = 0;
    unsigned int window_ = 0;
};

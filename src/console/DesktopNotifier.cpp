#include "console/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
}

void DesktopNotifier::notify(const QString& title, const QString& text) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                       kService, QStringLiteral("Notify"));
    call << QStringLiteral("Telvora") << 0u << QStringLiteral("dialog-error") << title << text
         << QStringList() << QVariantMap() << -1;
    // Not waited for, nor asked first whether the service is there (that
    // question waits for the bus): without a service the call fails unseen.
    bus.send(call);
}

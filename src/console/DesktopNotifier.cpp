#include "console/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
}

bool DesktopNotifier::available() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(kService).value();
}

void DesktopNotifier::notify(const QString& title, const QString& text) {
    if (!available()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/Notifications"), kService,
        QStringLiteral("Notify"));
    call << QStringLiteral("Telvora") << 0u << QStringLiteral("dialog-error") << title << text
         << QStringList() << QVariantMap() << -1;
    // Not waited for: the window never waits for the desktop either.
    QDBusConnection::sessionBus().asyncCall(call);
}

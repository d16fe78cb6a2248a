#pragma once

#include <QString>

// A desktop notification through the freedesktop notification service on the
// session bus; nothing where there is no bus or no service.
class DesktopNotifier {
public:
    static void notify(const QString& title, const QString& text);
};

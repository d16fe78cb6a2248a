/*
 * Grabs one key on the X11 root window through Qt's own xcb connection and turns its presses into
 * the pressed signal. grab finds the key's keycode in the server's keyboard map and grabs it once
 * per CapsLock and NumLock state, so lock keys do not defeat it. Any refused grab undoes them all.
 * Once grabbed, a native event filter matches presses by keycode; release removes the filter and
 * ungrabs every variant, and a zero keycode_ means nothing is held.
 */
#include "console/HotKey.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <array>
#include <memory>

namespace {
constexpr xcb_keysym_t kPrint = 0xff61;    // XK_Print
constexpr xcb_keysym_t kNumLock = 0xff7f;  // XK_Num_Lock

xcb_connection_t* xConnection() {
    // Null off X11 (such as Wayland) or before an application exists; callers then do nothing.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The first keycode that carries `keysym` in the server's keyboard map.
xcb_keycode_t keycodeFor(xcb_connection_t* c, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The range is inclusive: min 8 and max 255 give 248 keycodes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, xcb_keycode_t(count)), nullptr),
        &std::free);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    // The reply is a table with one row of per keysyms for each keycode, so keycode min+k starts
    // at k*per.
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < per; ++i)
            if (syms[k * per + i] == keysym) return xcb_keycode_t(setup->min_keycode + k);
    // Zero means not found; X keycodes start at 8, so it never names a real key.
    return 0;
}

// The modifier bit NumLock sets (usually Mod2).
uint16_t numLockMask(xcb_connection_t* c) {
    const xcb_keycode_t numLock = keycodeFor(c, kNumLock);
    Reply<xcb_get_modifier_mapping_reply_t> mods(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!mods || !numLock) return XCB_MOD_MASK_2;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
    const int per = mods->keycodes_per_modifier;
    // Row m lists the keycodes of modifier m (Shift up to Mod5), whose mask bit is 1<<m.
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < per; ++i)
            if (codes[m * per + i] == numLock) return uint16_t(1u << m);
    return XCB_MOD_MASK_2;
}

// The key alone, and with CapsLock and NumLock in any state.
std::array<uint16_t, 4> lockVariants(xcb_connection_t* c) {
    const uint16_t num = numLockMask(c);
    return {0, XCB_MOD_MASK_LOCK, num, uint16_t(num | XCB_MOD_MASK_LOCK)};
}
}  // namespace

HotKey::HotKey(QObject* parent) : QObject(parent) {}

HotKey::~HotKey() { release(); }

bool HotKey::grab() {
    xcb_connection_t* c = xConnection();
    // A second call keeps the grab and returns true.
    if (!c || isGrabbed()) return isGrabbed();
    const xcb_keycode_t code = keycodeFor(c, kPrint);
    if (!code) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Checked requests: a BadAccess (the key is taken) comes back here instead
    // of reaching the connection's error handler.
    bool ok = true;
    for (uint16_t mods : lockVariants(c)) {
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 1, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::free(error);
            ok = false;
        }
    }
    // Set even on failure so release sees a grab and undoes the variants that did succeed.
    keycode_ = code;
    window_ = root;
    if (!ok) {
        release();
        return false;
    }
    qApp->installNativeEventFilter(this);
    return true;
}

void HotKey::release() {
    if (!isGrabbed()) return;
    if (qApp) qApp->removeNativeEventFilter(this);
    if (xcb_connection_t* c = xConnection()) {
        for (uint16_t mods : lockVariants(c)) xcb_ungrab_key(c, keycode_, window_, mods);
        xcb_flush(c);
    }
    keycode_ = 0;
}

bool HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit only flags events sent by another client; they still count.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Returning true keeps the press from reaching Qt's widgets.
    if (key->detail != keycode_) return false;
    emit pressed();
    return true;
}

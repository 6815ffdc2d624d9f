#include "UPending_Input.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace {

#if QT_CONFIG(xcb)

// An X server delivers a client's events in the order it makes them. A
// message the client sends itself therefore arrives after every input event
// the server made before it: once it is read, so is all that input.
class TX11_Fence : public QAbstractNativeEventFilter {
  public:
    explicit TX11_Fence(xcb_connection_t* c) : c_(c) {}

    // False when no fence could be sent (the caller then reads what is there).
    bool Send() {
        if (!Prepare())
            return false;
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window_;
        event.type = atom_;
        event.data.data32[0] = number_ = ++sent_;
        // Sent to the window's own client: this one.
        xcb_send_event(c_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
        return true;
    }
    bool Arrived() const { return arrived_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        if (m->type != atom_ || m->window != window_)
            return false;
        arrived_ = arrived_ || m->data.data32[0] == number_;
        return true; // ours, of this fence or a late one of an earlier
    }

  private:
    // One atom and one invisible window per process, made at the first use.
    bool Prepare() {
        if (window_ != 0)
            return true;
        static const char name[] = "_KOLVEX_INPUT_FENCE";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
        if (!reply)
            return false;
        atom_ = reply->atom;
        free(reply); // xcb replies come from malloc
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        if (!screen)
            return false;
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        window_ = w;
        return true;
    }

    xcb_connection_t* c_;
    bool arrived_ = false;
    std::uint32_t number_ = 0;
    static inline xcb_atom_t atom_ = 0;
    static inline xcb_window_t window_ = 0;
    static inline std::uint32_t sent_ = 0;
};

// True when the fence came back (or none was needed); the events read on the
// way have been handled.
bool Read_Up_To_X11_Fence() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    TX11_Fence fence(x11->connection());
    QCoreApplication::instance()->installNativeEventFilter(&fence);
    if (fence.Send()) {
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(Pending_Input_Limit_Ms); // also wakes the wait below
        while (!fence.Arrived() && limit.isActive())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::instance()->removeNativeEventFilter(&fence);
    return true;
}

#else

bool Read_Up_To_X11_Fence() {
    return false;
}

#endif

} // namespace

void Read_Pending_Input() {
    if (!QCoreApplication::instance())
        return;
    Read_Up_To_X11_Fence();
    // Elsewhere the queue holds all that was delivered; here the events read
    // with the fence are handed on.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

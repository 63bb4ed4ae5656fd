/* What the end-to-end tests need from the X server beyond xdotool:
 *
 *   x_helper count X Y W H     pixels of the pause text's yellow (red and green high, blue low)
 *                              in that part of the screen, printed as a number
 *   x_helper close WINDOW      asks WINDOW to close as a window manager's close button does
 *                              (a WM_DELETE_WINDOW client message)
 *   x_helper cover X Y W H MS  maps a plain grey window there on top of everything for MS
 *                              milliseconds without taking the focus (override-redirect, as a
 *                              notification is), then takes it away
 *
 * Exit status 0 on success, 2 when there is no display or the arguments are wrong. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: x_helper count X Y W H | close WINDOW | cover X Y W H MS\n");
    return 2;
}

long CountYellow(Display* dpy, int x, int y, int w, int h) {
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (img == nullptr) return -1;
    long n = 0;
    for (int row = 0; row < img->height; ++row) {
        for (int col = 0; col < img->width; ++col) {
            const unsigned long p = XGetPixel(img, col, row);
            const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 200 && g > 200 && b < 60) ++n;
        }
    }
    XDestroyImage(img);
    return n;
}

void SendDeleteWindow(Display* dpy, Window window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &event);
    XFlush(dpy);
}

void Cover(Display* dpy, int x, int y, int w, int h, long ms) {
    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.override_redirect = True;
    attributes.background_pixel = 0x808080;
    const Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w),
                                        static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(dpy, window);
    XSync(dpy, False);
    timespec pause{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
    XDestroyWindow(dpy, window);
    XSync(dpy, False);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "x_helper: no display\n");
        return 2;
    }
    int status = 0;
    if (std::strcmp(argv[1], "count") == 0 && argc == 6) {
        const long n = CountYellow(dpy, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
        if (n < 0) {
            status = 2;
        } else {
            std::printf("%ld\n", n);
        }
    } else if (std::strcmp(argv[1], "close") == 0 && argc == 3) {
        SendDeleteWindow(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    } else if (std::strcmp(argv[1], "cover") == 0 && argc == 7) {
        Cover(dpy, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
              std::atol(argv[6]));
    } else {
        status = Usage();
    }
    XCloseDisplay(dpy);
    return status;
}

/* A person in front of the screen, for the end-to-end test: watches the whole X screen for a
 * flash (a few bright white pixels on an otherwise dark screen) and answers each one with a
 * SPACE key press through XTest after a fixed reaction time. It stops at SIGTERM or SIGINT and
 * prints how many flashes it saw and answered.
 *
 * Usage: flash_observer [REACTION_MS]   (default 300) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

static volatile sig_atomic_t stop_requested = 0;
static void on_signal(int sig) {
    (void)sig;
    stop_requested = 1;
}

static void sleep_ms(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && !stop_requested) {
    }
}

/* White pixels on the screen. A flash cross is a few dozen; a desktop window is many thousand. */
static long count_white(XImage* img) {
    long n = 0;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 200 && g > 200 && b > 200) ++n;
        }
    }
    return n;
}

int main(int argc, char** argv) {
    long reaction_ms = argc > 1 ? atol(argv[1]) : 300;
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "flash_observer: no display\n");
        return 2;
    }
    int ev, er, maj, min;
    if (!XTestQueryExtension(dpy, &ev, &er, &maj, &min)) {
        fprintf(stderr, "flash_observer: no XTest\n");
        return 2;
    }
    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);
    Window root = DefaultRootWindow(dpy);
    XWindowAttributes attr;
    XGetWindowAttributes(dpy, root, &attr);
    KeyCode space = XKeysymToKeycode(dpy, XK_space);
    long seen = 0, answered = 0;
    int in_flash = 0;
    while (!stop_requested) {
        XImage* img = XGetImage(dpy, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
        if (!img) break;
        long white = count_white(img);
        XDestroyImage(img);
        int flash = white > 0 && white < 5000;
        if (flash && !in_flash) {
            ++seen;
            sleep_ms(reaction_ms);
            if (stop_requested) break;
            XTestFakeKeyEvent(dpy, space, True, 0);
            XTestFakeKeyEvent(dpy, space, False, 0);
            XFlush(dpy);
            ++answered;
        }
        in_flash = flash;
        sleep_ms(2);
    }
    printf("flash_observer: %ld flashes seen, %ld answered\n", seen, answered);
    XCloseDisplay(dpy);
    return 0;
}

/* A person in front of the screen, for the end-to-end test: watches the whole X screen for a
 * flash (a few bright white pixels on an otherwise dark screen) and answers each one with a
 * SPACE key press through XTest after a fixed reaction time. It stops at SIGTERM or SIGINT and
 * prints how many flashes it saw and answered.
 *
 * Usage: flash_observer [REACTION_MS] [--blind X0 Y0 X1 Y1] [--blind-ms MS] [--blind-flashes N]
 *
 *   REACTION_MS        time from seeing a flash to the press (default 300)
 *   --blind            a blind spot: a flash whose white pixels have their centre inside this
 *                      rectangle of screen pixels (corners included) is seen but not answered
 *   --blind-ms MS      the blind spot applies only for MS ms from the start, and then
 *   --blind-flashes N  only to the first N flashes seen (with both, whichever ends first): an
 *                      eye that keeps to the ring while its blind spot is looked for, and then
 *                      wanders to the flashes it sees, answering those in the blind spot too
 *
 * Without a region every flash is answered, as before. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

static long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

struct White {
    long n = 0;
    double sx = 0, sy = 0;  // sums of the coordinates, for the centre
};

/* White pixels on the screen. A flash cross is a few dozen; a desktop window is many thousand. */
static White count_white(XImage* img) {
    White w;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 200 && g > 200 && b > 200) {
                ++w.n;
                w.sx += x;
                w.sy += y;
            }
        }
    }
    return w;
}

/* A whole decimal number, or failure (the usage is printed by the caller). */
static bool parse_long(const char* s, long* out) {
    char* end = nullptr;
    long v = strtol(s, &end, 10);
    if (end == s || *end != '\0') return false;
    *out = v;
    return true;
}

static int usage() {
    fprintf(stderr,
            "usage: flash_observer [REACTION_MS] [--blind X0 Y0 X1 Y1] [--blind-ms MS] [--blind-flashes N]\n");
    return 2;
}

int main(int argc, char** argv) {
    long reaction_ms = 300;
    bool blind = false;
    long bx0 = 0, by0 = 0, bx1 = -1, by1 = -1;
    long blind_ms = -1, blind_flashes = -1;  // -1: for ever
    int a = 1;
    if (a < argc && argv[a][0] != '-') {
        if (!parse_long(argv[a], &reaction_ms) || reaction_ms < 0) return usage();
        ++a;
    }
    for (; a < argc; ++a) {
        if (strcmp(argv[a], "--blind") == 0 && a + 4 < argc) {
            if (!parse_long(argv[a + 1], &bx0) || !parse_long(argv[a + 2], &by0) || !parse_long(argv[a + 3], &bx1) ||
                !parse_long(argv[a + 4], &by1) || bx1 < bx0 || by1 < by0) {
                return usage();
            }
            blind = true;
            a += 4;
        } else if (strcmp(argv[a], "--blind-ms") == 0 && a + 1 < argc) {
            if (!parse_long(argv[++a], &blind_ms) || blind_ms < 0) return usage();
        } else if (strcmp(argv[a], "--blind-flashes") == 0 && a + 1 < argc) {
            if (!parse_long(argv[++a], &blind_flashes) || blind_flashes < 0) return usage();
        } else {
            return usage();
        }
    }
    // A limit without a region would silently answer everything: a mistake in the caller.
    if (!blind && (blind_ms >= 0 || blind_flashes >= 0)) return usage();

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
    const long started = now_ms();
    long seen = 0, answered = 0, unanswered_blind = 0, answered_blind = 0;
    int in_flash = 0;
    while (!stop_requested) {
        XImage* img = XGetImage(dpy, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
        if (!img) break;
        White white = count_white(img);
        XDestroyImage(img);
        int flash = white.n > 0 && white.n < 5000;
        if (flash && !in_flash) {
            ++seen;
            const long cx = static_cast<long>(white.sx / white.n + 0.5);
            const long cy = static_cast<long>(white.sy / white.n + 0.5);
            const bool in_region = blind && cx >= bx0 && cx <= bx1 && cy >= by0 && cy <= by1;
            const bool honoured = in_region && (blind_ms < 0 || now_ms() - started < blind_ms) &&
                                  (blind_flashes < 0 || seen <= blind_flashes);
            if (blind) {
                // One line a flash in the blind-spot mode: what the run showed where, to read a failure.
                printf("flash %ld at %ld,%ld after %ld ms: %s\n", seen, cx, cy, now_ms() - started,
                       honoured ? "in the blind spot, not answered" : (in_region ? "in the blind spot, answered" : "answered"));
                fflush(stdout);
            }
            if (honoured) {
                ++unanswered_blind;
            } else {
                if (in_region) ++answered_blind;
                sleep_ms(reaction_ms);
                if (stop_requested) break;
                XTestFakeKeyEvent(dpy, space, True, 0);
                XTestFakeKeyEvent(dpy, space, False, 0);
                XFlush(dpy);
                ++answered;
            }
        }
        in_flash = flash;
        sleep_ms(2);
    }
    printf("flash_observer: %ld flashes seen, %ld answered\n", seen, answered);
    if (blind) {
        printf("flash_observer: in the blind spot %ld not answered, %ld answered\n", unanswered_blind, answered_blind);
    }
    XCloseDisplay(dpy);
    return 0;
}

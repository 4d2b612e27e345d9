// Times a program's start: from just before it is started until the X server
// maps its first top-level window (the one with the given title, if one is
// given), caught as the map event itself rather than by polling; then closes
// the program and reports its peak resident memory.
//   MapTimer [--title TITLE] [--deadline SECONDS] -- PROGRAM [ARGUMENT...]
// prints "MILLISECONDS KIB" and exits 0, or names what went wrong and exits 1.
// The root window's substructure is watched before the program starts, so no
// map can be missed; without a window manager (Xvfb) windows map directly.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct TOptions {
    std::optional<std::string> Title;
    std::chrono::seconds Deadline{30};
    char** Program = nullptr;
};

std::optional<TOptions> ParseOptions(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--" && i + 1 < argc) {
            options.Program = argv + i + 1;
            return options;
        }
        if (argument == "--title" && i + 1 < argc) {
            options.Title = argv[++i];
        } else if (argument == "--deadline" && i + 1 < argc) {
            options.Deadline = std::chrono::seconds(std::atoi(argv[++i]));
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The window's title: _NET_WM_NAME (UTF-8) where set, WM_NAME otherwise.
std::string TitleOf(Display* display, Window window) {
    static const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    static const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8String, &type, &format,
                           &count, &remaining, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

pid_t Start(char** program) {
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0); // its own group, so that closing it closes its helpers too
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(program[0], program);
        _exit(127);
    }
    return child;
}

// Waits for the map; false when the deadline passes or the program ends first.
bool WaitForMap(Display* display, const TOptions& options, pid_t child) {
    const Clock::time_point deadline = Clock::now() + options.Deadline;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify) {
                continue;
            }
            // Wine's windows are override-redirect where it is told to
            // manage none (as the test prefixes do); a title tells them apart.
            if (options.Title ? TitleOf(display, event.xmap.window) == *options.Title
                              : !event.xmap.override_redirect) {
                return true;
            }
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            return false;
        }
        poll(&connection, 1, 10);
    }
    return false;
}

// Closes the program as a session's end would, then for good; its peak
// resident memory in KiB.
long Stop(pid_t child) {
    kill(-child, SIGTERM);
    rusage usage{};
    for (int i = 0; i < 200; ++i) {
        if (wait4(child, nullptr, WNOHANG, &usage) == child) {
            return usage.ru_maxrss;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-child, SIGKILL);
    wait4(child, nullptr, 0, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<TOptions> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: MapTimer [--title TITLE] [--deadline SECONDS] -- PROGRAM...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "MapTimer: no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    const pid_t child = Start(options->Program);
    const bool mapped = WaitForMap(display, *options, child);
    const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start);
    // Let it settle, so that the peak memory is that of a window shown and drawn.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long peak = Stop(child);
    XCloseDisplay(display);
    if (!mapped) {
        std::fprintf(stderr, "MapTimer: %s mapped no window%s%s in time\n", options->Program[0],
                     options->Title ? " named " : "",
                     options->Title ? options->Title->c_str() : "");
        return 1;
    }
    std::printf("%.1f %ld\n", elapsed.count(), peak);
    return 0;
}

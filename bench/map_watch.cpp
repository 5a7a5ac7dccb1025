// map_watch PROGRAM [ARG...]: starts the program and says, on one line, how long it took from
// the start to the first window the X server mapped on its screen, and to its exit, with the
// program's peak memory: "map MS exit MS peak KIB". The X server's own MapNotify is the moment
// a student could first see the window, whatever the program says about itself.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_watch PROGRAM [ARG...]\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "map_watch: no X server on DISPLAY\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask));

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror("map_watch: exec");
        _exit(127);
    }
    double mapped = -1;
    const auto ms = [&start] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // Top-level windows are the root's children: the first one mapped is the program's window.
    // A program that ends without a window ends the watch too.
    int status = 0;
    rusage usage{};
    bool ended = false;
    while (!ended) {
        pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
        poll(&fd, 1, 5);
        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
            if (mapped < 0 && (e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t*>(e)->event == root)
                mapped = ms();
            std::free(e);
        }
        ended = wait4(child, &status, WNOHANG, &usage) == child;
    }
    const double exited = ms();
    xcb_disconnect(x);
    std::printf("map %.2f exit %.2f peak %ld\n", mapped, exited, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

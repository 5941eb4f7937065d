// Preloaded into tapspire-blitz by the start-up order test; writes one line to the file named by
// TAPSPIRE_ORDER_LOG for each of these, as it happens:
//   env NAME THREADS        the environment written (setenv, unsetenv, putenv, clearenv), with
//                           the number of threads the process had then
//   grab / ungrab           the X server held and let go (xcb_grab_server, xcb_ungrab_server)
//   wait CALL FOR           the main thread waiting on another thread, or sleeping, while the
//                           server is held (pthread_join, pthread_cond_*wait, nanosleep...);
//                           FOR is "server" when the wait is for the server's answer to the
//                           program's own request (a reply xcb waits for, or an event Qt's X11
//                           plugin waits for its event thread to bring), which the server gives
//                           the client that holds it; "other" otherwise
//   sleep CALL              the main thread sleeping at any time (nanosleep, clock_nanosleep,
//                           usleep)
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

std::atomic<bool> serverHeld{false};

bool onMainThread()
{
    return syscall(SYS_gettid) == getpid();
}

int threads()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}

void note(const char* what, const char* detail, int number = -1, const char* more = nullptr)
{
    const char* path = getenv("TAPSPIRE_ORDER_LOG");
    if (path == nullptr)
        return;
    char line[256];
    const int length = number >= 0 ? std::snprintf(line, sizeof line, "%s %s %d\n", what, detail, number)
                       : more != nullptr ? std::snprintf(line, sizeof line, "%s %s %s\n", what, detail, more)
                                         : std::snprintf(line, sizeof line, "%s %s\n", what, detail);
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!write(fd, line, static_cast<size_t>(length));
    close(fd);
}

void envWrite(const char* name)
{
    char variable[128];
    std::snprintf(variable, sizeof variable, "%.*s", static_cast<int>(std::strcspn(name, "=")), name);
    note("env", variable, threads());
}

// Whether the calling code lies in xcb or in Qt's X11 platform plugin.
bool forTheServer()
{
    void* frames[48];
    const int depth = backtrace(frames, 48);
    for (int i = 0; i < depth; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr)
            continue;
        if (std::strstr(info.dli_fname, "XcbQpa") != nullptr || std::strstr(info.dli_fname, "libxcb.so") != nullptr)
            return true;
    }
    return false;
}

void waiting(const char* call)
{
    if (onMainThread() && serverHeld.load())
        note("wait", call, -1, forTheServer() ? "server" : "other");
}

void sleeping(const char* call)
{
    waiting(call);
    if (onMainThread())
        note("sleep", call);
}

template <typename Function>
Function next(const char* name, const char* version = nullptr)
{
    void* found = version != nullptr ? dlvsym(RTLD_NEXT, name, version) : dlsym(RTLD_NEXT, name);
    return reinterpret_cast<Function>(found);
}

} // namespace

extern "C" {

int setenv(const char* name, const char* value, int overwrite)
{
    envWrite(name);
    static const auto real = next<int (*)(const char*, const char*, int)>("setenv");
    return real(name, value, overwrite);
}

int unsetenv(const char* name)
{
    envWrite(name);
    static const auto real = next<int (*)(const char*)>("unsetenv");
    return real(name);
}

int putenv(char* assignment)
{
    envWrite(assignment);
    static const auto real = next<int (*)(char*)>("putenv");
    return real(assignment);
}

int clearenv()
{
    envWrite("*");
    static const auto real = next<int (*)()>("clearenv");
    return real();
}

xcb_void_cookie_t xcb_grab_server(xcb_connection_t* connection)
{
    note("grab", "server");
    serverHeld = true;
    static const auto real = next<xcb_void_cookie_t (*)(xcb_connection_t*)>("xcb_grab_server");
    return real(connection);
}

xcb_void_cookie_t xcb_ungrab_server(xcb_connection_t* connection)
{
    serverHeld = false;
    note("ungrab", "server");
    static const auto real = next<xcb_void_cookie_t (*)(xcb_connection_t*)>("xcb_ungrab_server");
    return real(connection);
}

int pthread_join(pthread_t thread, void** result)
{
    waiting("pthread_join");
    static const auto real = next<int (*)(pthread_t, void**)>("pthread_join");
    return real(thread, result);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    waiting("pthread_cond_wait");
    static const auto real = next<int (*)(pthread_cond_t*, pthread_mutex_t*)>("pthread_cond_wait", "GLIBC_2.3.2");
    return real(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    waiting("pthread_cond_timedwait");
    static const auto real = next<int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*)>(
        "pthread_cond_timedwait", "GLIBC_2.3.2");
    return real(condition, mutex, until);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                           const struct timespec* until)
{
    waiting("pthread_cond_clockwait");
    static const auto real = next<int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*)>(
        "pthread_cond_clockwait");
    return real(condition, mutex, clock, until);
}

int nanosleep(const struct timespec* duration, struct timespec* left)
{
    sleeping("nanosleep");
    static const auto real = next<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
    return real(duration, left);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* duration, struct timespec* left)
{
    sleeping("clock_nanosleep");
    static const auto real =
        next<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>("clock_nanosleep");
    return real(clock, flags, duration, left);
}

int usleep(useconds_t duration)
{
    sleeping("usleep");
    static const auto real = next<int (*)(useconds_t)>("usleep");
    return real(duration);
}

} // extern "C"

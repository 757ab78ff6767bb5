/* Preloaded beside libfaketime by run-at.sh, so that a whole test run at another date sees
 * one world: libfaketime moves the wall clock by a constant offset but leaves the dates the
 * kernel writes on files real, fakes stat() only (not statx(), fstatat() or utime()), and
 * with the monotonic clock left real turns a monotonic sleep into EINVAL and a wait on a
 * monotonic condition variable into one that does not end at its time (a headless browser
 * took 40 s instead of 3 to picture a page), and it stamps a file touched without a time
 * (touch, os.utime) with its faked now. Here every file time read is moved by the same
 * offset (PV_FILE_TIME_SHIFT seconds) and every file time set is moved back by it;
 * monotonic sleeps and waits go straight to the C library; a wait until a wall-clock time
 * waits until the real one, by the offset the process's clock has at that moment (a test
 * may start a process with a clock of its own, a wrong computer's, under this one).
 * libfaketime runs with NO_FAKE_STAT=1 so that stat() is moved once. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

static long long Shift(void) {
  static int read;
  static long long seconds;
  if (!read) {
    const char* text = getenv("PV_FILE_TIME_SHIFT");
    seconds = text ? atoll(text) : 0;
    read = 1;
  }
  return seconds;
}

static void Forward(struct stat* s) {
  s->st_atim.tv_sec += Shift();
  s->st_mtim.tv_sec += Shift();
  s->st_ctim.tv_sec += Shift();
}

static void Back(struct timespec* t) {
  if (t->tv_nsec != UTIME_NOW && t->tv_nsec != UTIME_OMIT) t->tv_sec -= Shift();
}

// The C library itself, beneath libfaketime, for what it gets wrong.
static void* Libc(void) {
  static void* handle;
  if (!handle) handle = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  return handle;
}

#define LIBC(name)                \
  static __typeof__(name)* libc_; \
  if (!libc_) libc_ = (__typeof__(name)*)dlsym(Libc(), #name)

#define NEXT(name)                   \
  static __typeof__(name)* next_;    \
  if (!next_) next_ = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

int stat(const char* p, struct stat* s) {
  NEXT(stat);
  int r = next_(p, s);
  if (r == 0) Forward(s);
  return r;
}
int lstat(const char* p, struct stat* s) {
  NEXT(lstat);
  int r = next_(p, s);
  if (r == 0) Forward(s);
  return r;
}
int fstat(int fd, struct stat* s) {
  NEXT(fstat);
  int r = next_(fd, s);
  if (r == 0) Forward(s);
  return r;
}
int fstatat(int dir, const char* p, struct stat* s, int flags) {
  NEXT(fstatat);
  int r = next_(dir, p, s, flags);
  if (r == 0) Forward(s);
  return r;
}
int stat64(const char* p, struct stat64* s) {
  NEXT(stat64);
  int r = next_(p, s);
  if (r == 0) Forward((struct stat*)s);
  return r;
}
int lstat64(const char* p, struct stat64* s) {
  NEXT(lstat64);
  int r = next_(p, s);
  if (r == 0) Forward((struct stat*)s);
  return r;
}
int fstat64(int fd, struct stat64* s) {
  NEXT(fstat64);
  int r = next_(fd, s);
  if (r == 0) Forward((struct stat*)s);
  return r;
}
int fstatat64(int dir, const char* p, struct stat64* s, int flags) {
  NEXT(fstatat64);
  int r = next_(dir, p, s, flags);
  if (r == 0) Forward((struct stat*)s);
  return r;
}
int statx(int dir, const char* p, int flags, unsigned mask, struct statx* s) {
  NEXT(statx);
  int r = next_(dir, p, flags, mask, s);
  if (r == 0) {
    s->stx_atime.tv_sec += Shift();
    s->stx_mtime.tv_sec += Shift();
    s->stx_ctime.tv_sec += Shift();
    s->stx_btime.tv_sec += Shift();
  }
  return r;
}

// Straight to the C library: libfaketime would put its faked "now" in for a time not
// given (touch, os.utime), which the kernel's own now already is once read back moved.
int utimensat(int dir, const char* p, const struct timespec times[2], int flags) {
  LIBC(utimensat);
  if (!times) return libc_(dir, p, times, flags);
  struct timespec t[2] = {times[0], times[1]};
  Back(&t[0]);
  Back(&t[1]);
  return libc_(dir, p, t, flags);
}
int futimens(int fd, const struct timespec times[2]) {
  LIBC(futimens);
  if (!times) return libc_(fd, times);
  struct timespec t[2] = {times[0], times[1]};
  Back(&t[0]);
  Back(&t[1]);
  return libc_(fd, t);
}
int utime(const char* p, const struct utimbuf* times) {
  LIBC(utime);
  if (!times) return libc_(p, times);
  struct utimbuf t = *times;
  t.actime -= Shift();
  t.modtime -= Shift();
  return libc_(p, &t);
}
int utimes(const char* p, const struct timeval times[2]) {
  LIBC(utimes);
  if (!times) return libc_(p, times);
  struct timeval t[2] = {times[0], times[1]};
  t[0].tv_sec -= Shift();
  t[1].tv_sec -= Shift();
  return libc_(p, t);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* at, struct timespec* left) {
  if (clock == CLOCK_MONOTONIC || clock == CLOCK_BOOTTIME) {
    long r = syscall(SYS_clock_nanosleep, clock, flags, at, left);
    return r < 0 ? errno : 0;
  }
  NEXT(clock_nanosleep);
  return next_(clock, flags, at, left);
}

// A wall-clock deadline of this process's (faked) clock, on the real clock.
static struct timespec RealDeadline(const struct timespec* at) {
  LIBC(clock_gettime);
  struct timespec faked, real;
  clock_gettime(CLOCK_REALTIME, &faked);
  libc_(CLOCK_REALTIME, &real);
  long long ns = (at->tv_sec - (faked.tv_sec - real.tv_sec)) * 1000000000LL + at->tv_nsec -
                 (faked.tv_nsec - real.tv_nsec);
  struct timespec t = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
  if (t.tv_nsec < 0) {
    t.tv_nsec += 1000000000L;
    t.tv_sec -= 1;
  }
  return t;
}

int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                           const struct timespec* at) {
  LIBC(pthread_cond_clockwait);
  if (clock != CLOCK_REALTIME) return libc_(cond, mutex, clock, at);
  const struct timespec t = RealDeadline(at);
  return libc_(cond, mutex, clock, &t);
}

// The C library keeps a condition variable's clock in bit 1 of __wrefs (set by
// pthread_condattr_setclock at its init).
int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                           const struct timespec* at) {
  LIBC(pthread_cond_timedwait);
  if (cond->__data.__wrefs & 2) return libc_(cond, mutex, at);
  const struct timespec t = RealDeadline(at);
  return libc_(cond, mutex, &t);
}

#pragma once
// Sleeps and the bootloader's pause between bytes. They block the calling (GUI)
// thread on purpose: the pedal needs the time. Tests install a clock that
// counts instead.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual void SleepMs(int milliseconds) = 0;
    // The pause the bootloader has always been given between data bytes,
    // told in the turns of the empty loop it once was. The real clock pauses
    // for PauseNanoseconds(iterations), measured by the monotonic clock.
    virtual void BusyPause(std::uint64_t iterations) = 0;
    // A pause long enough that the windows must keep answering during it: the
    // real clock runs pending events meanwhile. Clocks that only count take
    // it as a sleep.
    virtual void WaitMs(int milliseconds) { SleepMs(milliseconds); }
    // Milliseconds on a clock that only goes forward, to tell how far apart
    // two of the user's moves are; the system's monotonic clock unless a
    // clock keeps its own time.
    virtual std::int64_t NowMs();
    // Nanoseconds on that clock, for pauses that end at a deadline.
    virtual std::int64_t NowNs() { return NowMs() * 1000000; }
    // The busy pause counted from fromNs (NowNs) instead of from now: it
    // ends at fromNs + PauseNanoseconds(iterations), or at once when that
    // has passed. Pauses between bytes taken from each write's start so do
    // not grow by the time the writes take, nor by a late wake-up before.
    // Clocks that keep no deadlines take it as a BusyPause.
    virtual void BusyPauseFrom(std::int64_t fromNs, std::uint64_t iterations) {
        (void)fromNs;
        BusyPause(iterations);
    }
};

Clock& clock();
void InstallClock(std::unique_ptr<Clock> implementation);
// The clock the editor runs with (installed at start).
std::unique_ptr<Clock> MakeRealClock();

inline void SleepMs(int milliseconds) {
    clock().SleepMs(milliseconds);
}
inline void BusyPause(std::uint64_t iterations) {
    clock().BusyPause(iterations);
}
inline void WaitMs(int milliseconds) {
    clock().WaitMs(milliseconds);
}
inline std::int64_t NowMs() {
    return clock().NowMs();
}
inline std::int64_t NowNs() {
    return clock().NowNs();
}
inline void BusyPauseFrom(std::int64_t fromNs, std::uint64_t iterations) {
    clock().BusyPauseFrom(fromNs, iterations);
}

// The fixed, nominal length of a busy pause of `iterations` turns: 0.3 ns a
// turn, what the empty loop took on a current desktop processor with nothing
// else running (the bootloader's 1,000,001 turns: 0.3 ms). Other programs'
// load no longer stretches it.
constexpr std::int64_t PauseNanoseconds(std::uint64_t iterations) {
    return static_cast<std::int64_t>(iterations * 3 / 10);
}

// Blocks for `nanoseconds` by the monotonic clock, precisely and without
// keeping a core busy: the thread sleeps until shortly before the end (how
// shortly is learnt from how late the system's wake-ups come) and spins only
// for the rest. Returns at the end, or as soon after it as the system lets
// the thread run.
void PreciseSleepNs(std::int64_t nanoseconds);
// The system's monotonic clock in nanoseconds.
std::int64_t MonotonicNs();

// The empty loop the busy pause once was, usable on its own (the firmware
// bench compares it with the clock-measured pause).
void SpinIterations(std::uint64_t iterations);
// The real clock's wait: pending events are run until the time is up.
void RunEventsFor(int milliseconds);

// Counts sleeps and pauses without spending them.
class CountingClock : public Clock {
public:
    void SleepMs(int milliseconds) override;
    void BusyPause(std::uint64_t iterations) override;
    // Its time is what it has slept, and what a test adds.
    std::int64_t NowMs() override { return totalSleepMs + advancedMs; }
    std::int64_t totalSleepMs = 0;
    std::int64_t advancedMs = 0;
    int sleeps = 0;
    std::uint64_t busyIterations = 0;
    int busyPauses = 0;
    std::vector<int> sleepLog;
};

CountingClock& InstallCountingClock();

}  // namespace platform

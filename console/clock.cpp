// Date and time: the wall clock in local time, or the test clock of the
// memory console; currentTime rounds to the nearest second.
#include <time.h>

#include <cstdio>

#include "console/console.h"
#include "console/internal.h"

namespace {

bool testClockSet = false;
long long testClock = 0;  // milliseconds, read as if local time were UTC

struct ClockReading {
    struct tm fields;
    int milliseconds;
};

ClockReading readClock() {
    ClockReading reading{};
    long long now = wallClockMilliseconds();
    time_t seconds = static_cast<time_t>(now / 1000);
    reading.milliseconds = static_cast<int>(now % 1000);
    if (testClockSet) gmtime_r(&seconds, &reading.fields);
    else localtime_r(&seconds, &reading.fields);
    return reading;
}

Text twoDigits(int number) {
    char digits[3] = {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10), 0};
    return digits;
}

}  // namespace

long long wallClockMilliseconds() {
    if (testClockSet) return testClock;
    struct timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long long monotonicMilliseconds() {
    if (isMemoryConsole()) return testClock;
    struct timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void setTestTime(int year, int month, int day, int hour, int minute, int second, int hundredths) {
    struct tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    testClock = static_cast<long long>(timegm(&fields)) * 1000 + hundredths * 10;
    testClockSet = true;
}

void advanceTestClock(long long milliseconds) { testClock += milliseconds; }

Text currentDate() {
    ClockReading now = readClock();
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.fields.tm_mon + 1, now.fields.tm_mday,
                  now.fields.tm_year + 1900);
    return text;
}

Text currentTime() {
    ClockReading now = readClock();
    int hour = now.fields.tm_hour, minute = now.fields.tm_min, second = now.fields.tm_sec;
    // Rounded to the nearest second; the carry stops at the hours, never the date.
    if (now.milliseconds / 10 >= 50) {
        if (++second == 60) {
            second = 0;
            if (++minute == 60) {
                minute = 0;
                if (++hour == 24) hour = 0;
            }
        }
    }
    return twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second);
}

int millisecondsUntilTimeChanges() {
    // The rounded text changes at every half second past a whole one.
    int withinSecond = static_cast<int>(wallClockMilliseconds() % 1000);
    int wait = withinSecond < 500 ? 500 - withinSecond : 1500 - withinSecond;
    return wait < 1 ? 1 : wait;
}

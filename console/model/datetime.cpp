// The date and time texts: the date as DOS writes it, the time rounded to the
// nearest second with the carry stopping at the hours.
#include "console/model/datetime.h"

#include <cstdio>

namespace {

Text twoDigits(int number) {
    char digits[3] = {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10), 0};
    return digits;
}

}  // namespace

LocalTime localTimeOf(const struct tm& fields, int milliseconds) {
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
            fields.tm_sec, milliseconds};
}

Text dateText(const LocalTime& now) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
    return text;
}

Text timeText(const LocalTime& now) {
    int hour = now.hour, minute = now.minute, second = now.second;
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

int millisecondsUntilTimeTextChanges(const LocalTime& now) {
    // The rounded text changes at every half second past a whole one.
    int withinSecond = now.milliseconds;
    int wait = withinSecond < 500 ? 500 - withinSecond : 1500 - withinSecond;
    return wait < 1 ? 1 : wait;
}

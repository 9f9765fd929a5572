// The date and time texts the console shows, made from a reading of the
// local clock. Pure: the reading is passed in.
#pragma once

#include <ctime>

#include "console/console.h"

struct LocalTime {
    int year, month, day;  // month and day from 1
    int hour, minute, second;
    int milliseconds;
};

// A reading from the C library's broken-down time.
LocalTime localTimeOf(const struct tm& fields, int milliseconds);

Text dateText(const LocalTime& now);  // MM-DD-YYYY
Text timeText(const LocalTime& now);  // HH:MM:SS, rounded to the nearest second
// Milliseconds until timeText's text next changes (at least 1).
int millisecondsUntilTimeTextChanges(const LocalTime& now);

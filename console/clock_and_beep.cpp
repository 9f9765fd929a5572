// The clock's texts for the program (the date, the time, when the time's
// text next changes) and its beeps, checked and handed to the speaker.
#include "console/console.h"

#include "console/errors.h"
#include "console/model/datetime.h"
#include "console/speaker.h"
#include "console/system/system.h"

Text currentDate() { return dateText(localTimeNow()); }

Text currentTime() { return timeText(localTimeNow()); }

int millisecondsUntilTimeChanges() { return millisecondsUntilTimeTextChanges(localTimeNow()); }

void beep(int frequency, double duration) {
    if (frequency < 37 || duration < 0 || duration > 67108864.0) failWithError(errorBadArgument, "beep");
    soundTone(duration);
}

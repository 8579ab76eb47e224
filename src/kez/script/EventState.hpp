#pragma once

namespace kez {

// What a script event sees of one simulated path: the spot at the event date and the factor that
// an amount paid at that event is multiplied by (1 for an event fixed in the past). A plain record,
// so that the device interpreter reads the same layout.
struct EventState {
    double spot = 0.0;
    double discount = 0.0;
};

} // namespace kez

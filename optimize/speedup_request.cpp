#include "optimize/speedup_request.h"

void RunSpeedUpRequest(ISpeedUpHost& /*host*/) {
    // The speed-up dialogs are not built yet; a request does nothing for now.
}

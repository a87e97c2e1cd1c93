#pragma once

#include "drivers/fingerkeeper/TFingerKeeper.h"
#include "drivers/m1/TSBXPC.h"
#include "drivers/m2/TSB100DSPC.h"
#include "drivers/nideka/TFK524PXN.h"
#include "drivers/quorvex/TFP_CLOCK.h"

#include <memory>

namespace yoklama {

// One slot per terminal model for the control of the running sequence; every
// slot is empty between sequences.
struct ModelSlots {
    std::unique_ptr<TSBXPC> m1;
    std::unique_ptr<TSB100DSPC> m2;
    std::unique_ptr<TFP_CLOCK> quorvex;
    std::unique_ptr<TFK524PXN> nideka;
    std::unique_ptr<TFingerKeeper> fingerKeeper;

    // Whether no model's slot holds anything (every slot the registry names).
    bool allEmpty() const;
};

} // namespace yoklama

// The four kinds of transaction, and the states of transactions and dialogs.
#pragma once

namespace qnz {

enum osip_fsm_type_t { ICT = 0, IST = 1, NICT = 2, NIST = 3 };
constexpr int OSIP_KIND_COUNT = 4;

enum state_t {
    ICT_PRE_CALLING = 0,
    ICT_CALLING,
    ICT_PROCEEDING,
    ICT_COMPLETED,
    ICT_TERMINATED,

    IST_PRE_PROCEEDING = 5,
    IST_PROCEEDING,
    IST_COMPLETED,
    IST_CONFIRMED,
    IST_TERMINATED,

    NICT_PRE_TRYING = 10,
    NICT_TRYING,
    NICT_PROCEEDING,
    NICT_COMPLETED,
    NICT_TERMINATED,

    NIST_PRE_TRYING = 15,
    NIST_TRYING,
    NIST_PROCEEDING,
    NIST_COMPLETED,
    NIST_TERMINATED,

    DIALOG_EARLY = 20,
    DIALOG_CONFIRMED,
};

constexpr state_t first_state_of(osip_fsm_type_t kind) {
    constexpr state_t states[] = {ICT_PRE_CALLING, IST_PRE_PROCEEDING, NICT_PRE_TRYING, NIST_PRE_TRYING};
    return states[kind];
}

constexpr state_t terminated_state_of(osip_fsm_type_t kind) {
    constexpr state_t states[] = {ICT_TERMINATED, IST_TERMINATED, NICT_TERMINATED, NIST_TERMINATED};
    return states[kind];
}

}  // namespace qnz

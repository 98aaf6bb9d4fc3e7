// The states and events of a line's state machine.
#pragma once

namespace qnz {

enum line_state {
    LS_IDLE = 0,
    LS_IDLE_IN_HELD = 1,
    LS_IDLE_ERROR = 2,  // on hook, not registered
    LS_DIAL = 3,        // collecting digits
    LS_DIAL_ERROR = 4,  // off hook, not registered
    LS_DIALING = 5,     // our INVITE is out
    LS_REMOTE_BUSY = 6,
    LS_REMOTE_RINGING = 7,
    LS_REMOTE_IN_PROG = 8,
    LS_CONNECTED = 9,
    LS_CALL_END = 10,
    LS_RINGING = 11,
    LS_HOLDING = 12,     // we hold the call
    LS_HELD = 13,        // the peer holds it
    LS_CT_DIAL = 14,     // collecting the transfer target
    LS_CT_WAITING = 15,  // hanging up now transfers blindly
    LS_CONF_WAITING = 16,
    LS_LOCAL_RINGING = 17,  // rung back after a failed transfer
    LS_LOCAL_CONF = 18,
    LS_LOGOUT = 19,
    LS_REFER = 20,
    LS_RETRIEVING = 21,  // on hook, and the peer took a held call back
    LS_START_IN_PROGRESS = 22,
    LS_REGISTRY_FAILED = 23,
    LS_HELD_ON_DIALING = 24,
    LS_HELD_ON_REMOTE_RINGING = 25,
    LS_HW_FAIL = 26,
};

// LUE_ events come from the user, LNE_ events from the network and from timers.
enum line_event {
    LUE_HOOK_ON = 0,   // the handset was lifted
    LUE_HOOK_OFF = 1,  // the handset was put down
    LUE_HOOK_FLASH = 2,
    LUE_HOLD = 3,
    LUE_TRANSFER = 4,
    LUE_TRANSFER_EX = 5,
    LUE_BLIND_TRANSFER = 6,
    LUE_INPUT = 7,
    LUE_LOCAL_CONF = 8,
    LUE_LOGIN = 10,
    LUE_LOGOUT = 11,
    LUE_T38 = 12,
    LUE_DISPATCH_KEEP_HOLD = 13,
    LUE_DISPATCH_KEEP_REJECT = 14,
    LUE_DISPATCH_KEEP_WAIT = 15,
    LUE_DISPATCH_DROP_ANSWER = 16,
    LUE_DISPATCH_HOLD_ANSWER = 17,
    LUE_RETRIEVE = 18,
    LUE_DND = 19,
    LUE_HW_FAIL = 20,
    LUE_HW_RECOVER = 21,
    LNE_TIMEOUT = 22,
    LNE_REFRESH = 23,
    LNE_CONNECT = 24,
    LNE_DISCONNECT = 25,
    LNE_CALL_IN = 26,
    LNE_CALL_END = 27,
    LNE_REMOTE_BUSY = 28,
    LNE_REMOTE_RINGING = 31,
    LNE_REMOTE_IN_PROG = 32,
    LNE_REMOTE_ANSWER = 33,
    LNE_HELD = 36,
    LNE_RETRIEVE = 38,
    LNE_RETRIEVE_FAIL = 39,
    LNE_REINVITE_FAIL = 40,
    LNE_CT_WT_TIMEOUT = 41,
    LNE_LOCAL_RING = 42,
    LNE_LOCAL_TIMEOUT = 43,
    LNE_SUCCESS = 44,
    LNE_FAIL = 45,
    LNE_AUTH = 46,
    LNE_REAUTH = 47,
    LNE_ERRID = 48,
    LNE_INVITE_FAIL = 49,
    LNE_DROP_TIMEOUT = 50,
    LNE_REGISTRY_FAIL = 51,
    LNE_NOANSWER_FORWARD = 52,
};

}  // namespace qnz

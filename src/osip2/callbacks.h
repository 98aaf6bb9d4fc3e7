// The calls from the transaction layer into the application. A callback may create transactions and queue
// events, but must not free a transaction.
#pragma once

#include "core/address.h"
#include "osipparser2/handles.h"

namespace qnz {

struct osip_transaction_t;

enum osip_message_callback_type_t {
    OSIP_ICT_INVITE_SENT = 0,
    OSIP_ICT_INVITE_SENT_AGAIN,
    OSIP_ICT_ACK_SENT,
    OSIP_ICT_ACK_SENT_AGAIN,
    OSIP_ICT_STATUS_1XX_RECEIVED,
    OSIP_ICT_STATUS_2XX_RECEIVED,
    OSIP_ICT_STATUS_2XX_RECEIVED_AGAIN,
    OSIP_ICT_STATUS_3XX_RECEIVED,
    OSIP_ICT_STATUS_4XX_RECEIVED,
    OSIP_ICT_STATUS_5XX_RECEIVED,
    OSIP_ICT_STATUS_6XX_RECEIVED,
    OSIP_ICT_STATUS_3456XX_RECEIVED_AGAIN,

    OSIP_IST_INVITE_RECEIVED = 12,
    OSIP_IST_INVITE_RECEIVED_AGAIN,
    OSIP_IST_ACK_RECEIVED,
    OSIP_IST_ACK_RECEIVED_AGAIN,
    OSIP_IST_STATUS_1XX_SENT,
    OSIP_IST_STATUS_2XX_SENT,
    OSIP_IST_STATUS_2XX_SENT_AGAIN,
    OSIP_IST_STATUS_3XX_SENT,
    OSIP_IST_STATUS_4XX_SENT,
    OSIP_IST_STATUS_5XX_SENT,
    OSIP_IST_STATUS_6XX_SENT,
    OSIP_IST_STATUS_3456XX_SENT_AGAIN,

    OSIP_NICT_REGISTER_SENT = 24,
    OSIP_NICT_BYE_SENT,
    OSIP_NICT_OPTIONS_SENT,
    OSIP_NICT_INFO_SENT,
    OSIP_NICT_CANCEL_SENT,
    OSIP_NICT_NOTIFY_SENT,
    OSIP_NICT_SUBSCRIBE_SENT,
    OSIP_NICT_UNKNOWN_REQUEST_SENT,
    OSIP_NICT_REQUEST_SENT_AGAIN,
    OSIP_NICT_STATUS_1XX_RECEIVED,
    OSIP_NICT_STATUS_2XX_RECEIVED,
    OSIP_NICT_STATUS_2XX_RECEIVED_AGAIN,
    OSIP_NICT_STATUS_3XX_RECEIVED,
    OSIP_NICT_STATUS_4XX_RECEIVED,
    OSIP_NICT_STATUS_5XX_RECEIVED,
    OSIP_NICT_STATUS_6XX_RECEIVED,
    OSIP_NICT_STATUS_3456XX_RECEIVED_AGAIN,

    OSIP_NIST_REGISTER_RECEIVED = 41,
    OSIP_NIST_BYE_RECEIVED,
    OSIP_NIST_OPTIONS_RECEIVED,
    OSIP_NIST_INFO_RECEIVED,
    OSIP_NIST_CANCEL_RECEIVED,
    OSIP_NIST_NOTIFY_RECEIVED,
    OSIP_NIST_SUBSCRIBE_RECEIVED,
    OSIP_NIST_UNKNOWN_REQUEST_RECEIVED,
    OSIP_NIST_REQUEST_RECEIVED_AGAIN,
    OSIP_NIST_STATUS_1XX_SENT,
    OSIP_NIST_STATUS_2XX_SENT,
    OSIP_NIST_STATUS_2XX_SENT_AGAIN,
    OSIP_NIST_STATUS_3XX_SENT,
    OSIP_NIST_STATUS_4XX_SENT,
    OSIP_NIST_STATUS_5XX_SENT,
    OSIP_NIST_STATUS_6XX_SENT,
    OSIP_NIST_STATUS_3456XX_SENT_AGAIN,

    OSIP_MESSAGE_CALLBACK_COUNT = 58,
};

enum osip_kill_callback_type_t {
    OSIP_ICT_KILL_TRANSACTION = 0,
    OSIP_IST_KILL_TRANSACTION = 1,
    OSIP_NICT_KILL_TRANSACTION = 2,
    OSIP_NIST_KILL_TRANSACTION = 3,
};

enum osip_transport_error_callback_type_t {
    OSIP_ICT_TRANSPORT_ERROR = 0,
    OSIP_IST_TRANSPORT_ERROR = 1,
    OSIP_NICT_TRANSPORT_ERROR = 2,
    OSIP_NIST_TRANSPORT_ERROR = 3,
};

using osip_message_callback = void (*)(int type, osip_transaction_t& tr, osip_message_t& msg);
// Runs exactly once, when the transaction has reached its terminated state.
using osip_kill_callback = void (*)(int kind, osip_transaction_t& tr);
using osip_transport_error_callback = void (*)(int kind, osip_transaction_t& tr, int error);
// 0 means sent. For a request the destination is only a hint, and its host may be empty.
using osip_send_callback = int (*)(osip_transaction_t& tr, osip_message_t& msg, host_port destination);

}  // namespace qnz

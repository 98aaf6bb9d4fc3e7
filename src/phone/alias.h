// A SIP account: its servers, its numbers, and the state of its registration and subscription.
#pragma once

#include <string>
#include <vector>

#include "core/klist.h"
#include "osipparser2/rfc3264.h"
#include "phone/contact.h"

namespace qnz {

enum alias_reg_state { ALIAS_UNREGISTERED = 0, ALIAS_REGISTERED = 1, ALIAS_UNREGISTERING = 3 };

enum forward_type {
    FORWARD_NONE = 0,
    FORWARD_ALWAYS = 1,
    FORWARD_ON_BUSY = 2,
    FORWARD_ON_NO_ANSWER = 3,
    FORWARD_ON_BUSY_OR_NO_ANSWER = 4,
};

// A request that outlives its call, with what it takes to deal with the answer.
struct orphan_request {
    weak_ref<osip_transaction_t> trans;
    struct line* line = nullptr;
    struct contact* contact = nullptr;
    int i_auth_count = 0;
    kept_challenge www_auth{};  // the call's, which a BYE of its own answers again
    kept_challenge proxy_auth{};
    bool cancelled_early = false;  // the CANCEL left before any answer, so it may have overtaken the INVITE
    weak_ref<osip_transaction_t> cancel_trans{};
};

struct alias : obj_header {
    static constexpr std::string_view type_name = "alias";
    explicit alias(group& owner);

    int i_id = 0;
    klist<contact> contacts;  // never empty once configured
    contact* cur_contact = nullptr;

    std::string s_server;
    std::string s_proxy;
    std::string s_home_domain;
    std::string s_outbound_proxy;  // empty when there is none
    std::string s_forward_number;
    int i_forward_type = FORWARD_NONE;
    int i_call_wait = 0;
    osip_rfc3264 codecs;  // only with gi_alias_codec

    bool i_reg_started = false;
    alias_reg_state i_reg_state = ALIAS_UNREGISTERED;
    int i_expires = 0;      // configured, later granted; seconds
    int i_cur_expires = 0;  // asked for in the next REGISTER
    int i_min_expires = 0;  // learnt from a 423
    msec reg_due = 0;       // when the registration timer fires, if it is armed

    int i_sub_expires = 0;
    int i_sub_fail_count = 0;
    int i_sub_auth_count = 0;  // challenges in a row
    std::string s_sub_to_tag;
    std::string s_sub_from_tag;
    weak_ref<osip_transaction_t> sub_trans;

    weak_ref<osip_transaction_t> inv_trans;
    std::vector<orphan_request> bye_trans;        // BYEs under way, which may be challenged
    std::vector<orphan_request> cancelled_trans;  // INVITEs given up, which may still be answered
};

group& group_of(const alias& acc);
contact& first_contact_of(const alias& acc);

// The dial digits of the first number.
std::string_view get_dial_digits(const alias& acc);
// The number with these digits, else the first.
contact& get_contact_by_dial_digits(const alias& acc, std::string_view dial_digits);
contact* alias_get_contact_by_id(const alias& acc, int id);
// The number that sent a request of ours (by its From) and the one that a request is for (by its To).
contact* get_contact_from_msg(const osip_message_t& msg, const alias& acc);
contact* get_contact_from_received_msg(const osip_message_t& msg, const alias& acc);
std::string_view get_username_from_msg(const osip_message_t& msg);
void clear_alias_reg_trans(alias& acc);

int alias_cmp(const alias& acc, std::string_view user);
int alias_search_by_dial_digits(const alias& acc, std::string_view user);
int alias_forward_cmp(const alias& acc, std::string_view user);
int alias_id_cmp(const alias& acc, int id);
int alias_transaction_cmp(const alias& acc, const osip_transaction_t& tr);
int alias_inv_transaction_cmp(const alias& acc, const osip_transaction_t& tr);
int alias_subtrans_cmp(const alias& acc, const osip_transaction_t& tr);
int alias_bye_transaction_cmp(const alias& acc, const osip_transaction_t& tr);

}  // namespace qnz

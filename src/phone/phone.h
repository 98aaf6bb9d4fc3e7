// The root of all signalling state, and the searches for what a message or transaction belongs to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/address.h"
#include "nat/relay.h"
#include "nat/stun.h"
#include "netinet/in.h"
#include "phone/challenge.h"
#include "phone/group.h"
#include "phone/stored.h"

namespace qnz {

// A message that is kept for a while, because the transaction layer has already forgotten it.
struct stored_msg : obj_header {
    using obj_header::obj_header;

    message_ptr message;
    host_port destination;
    msec deadline = 0;
    std::string call_id;  // of the message, by which its list finds it
    std::string cseq;     // the number of its CSeq, likewise
};

// A 180 or 2xx of ours, repeated until it is acknowledged.
struct resend_msg : stored_msg {
    static constexpr std::string_view type_name = "resend_msg";
    explicit resend_msg(obj_header& owner) : stored_msg(type_name, &owner) {}

    msec period = 0;            // until the next repetition
    bool sets_up_call = false;  // a 2xx to the INVITE that began the call, which cannot go without its ACK
};

// An ACK of ours or an answered INVITE, by which the peer's repetitions are recognised.
struct rerecv_msg : stored_msg {
    static constexpr std::string_view type_name = "rerecv_msg";
    explicit rerecv_msg(obj_header& owner) : stored_msg(type_name, &owner) {}

    std::optional<std::string> invite_text;  // an INVITE is only ever compared, so it has this and no message
};

struct phone : obj_header {
    static constexpr std::string_view type_name = "phone";
    explicit phone(app& owner);
    ~phone();

    // Empty texts are not configured.
    std::string s_server;
    std::string s_home_domain;
    std::string s_proxy;
    std::string s_outbound_proxy;
    std::string s_stun_server;
    std::string s_user_agent;
    int i_max_forwards = 30;
    int i_mwi = 0;
    int line_count = 0;
    int reg_403_count = 0;  // refusals since the last one that was reported, of all accounts

    std::string s_public_addr;  // advertised in Via and Contact
    bool i_public_fixed = false;
    int i_local_port = SIP_DEFAULT_PORT;
    sockaddr_in server_addr{};
    sockaddr_in local_addr{};

    int sock = -1;  // direct_sock or the relay's data socket
    unique_fd direct_sock;
    std::unique_ptr<struct relay> relay;
    msec last_traffic;
    std::vector<stun_id> stun_ids;  // of the binding requests still unanswered, oldest first

    osip_t osip;
    std::vector<weak_ref<osip_transaction_t>> trans_to_free;
    stored_list<resend_msg> resend_msgs;
    stored_list<rerecv_msg> rerecv_msgs;
    nonce_book nonces;

    // Ends a call towards its peer; every call's destructor comes through here.
    void (*hang_up)(call&) = nullptr;
    klist<group> groups;
};

// Puts a finished transaction on the list from which the main loop frees one per pass.
void phone_trans_finish(phone& ph, osip_transaction_t& tr);
void phone_trans_remove(phone& ph);

// The phone's own server, else that of the first account that has one.
std::string_view phone_first_server(const phone& ph);
bool phone_has_server(const phone& ph);

group* phone_search_group_by_user(const phone& ph, std::string_view user);
alias* phone_search_alias_by_user(const phone& ph, std::string_view user);

line* phone_search_line_by_transaction(const phone& ph, const osip_transaction_t& tr);
line* phone_search_line_by_dialog_uac(const phone& ph, const osip_message_t& response);

alias* phone_search_alias_by_transaction(const phone& ph, const osip_transaction_t& tr);
alias* phone_search_alias_by_inv_transaction(const phone& ph, const osip_transaction_t& tr);
alias* phone_search_alias_by_sub_trans(const phone& ph, const osip_transaction_t& tr);
alias* phone_search_alias_by_bye_transaction(const phone& ph, const osip_transaction_t& tr);

// These find current and queued calls, not those that a transfer session owns.
call* phone_search_call_by_inv_trans(const phone& ph, const osip_transaction_t& tr);
call* phone_search_call_by_reinv_trans(const phone& ph, const osip_transaction_t& tr);
call* phone_search_call_by_dialog_uas(const phone& ph, const osip_message_t& request);
call* phone_search_call_by_dialog_uac(const phone& ph, const osip_message_t& response);

ct_session* phone_search_ct_session_by_transaction(const phone& ph, const osip_transaction_t& tr);
ct_session* phone_search_ct_session_by_dialog_uac(const phone& ph, const osip_message_t& response);
ct_session* phone_search_ct_session_by_dialog_uas(const phone& ph, const osip_message_t& request);
ct_session* phone_search_ct_session_by_call(const phone& ph, const call& c);

}  // namespace qnz

#include "osip2/dialog.h"

#include "osipparser2/fields.h"

namespace qnz {
namespace {

bool is_2xx(const osip_message_t& response) {
    return response.status_code / 100 == 2;
}

std::optional<std::string> optional_tag(const osip_from_t* party) {
    const std::string_view tag = tag_of(party);
    return tag.empty() ? std::nullopt : std::optional<std::string>(tag);
}

// `local` and `remote` are the message's From and To, one way round or the other.
std::unique_ptr<osip_dialog_t> new_dialog(osip_dialog_type_t type, const osip_message_t& msg,
                                          const osip_from_t* local, const osip_from_t* remote) {
    auto dialog = std::make_unique<osip_dialog_t>();
    dialog->type = type;
    dialog->state = is_2xx(msg) ? DIALOG_CONFIRMED : DIALOG_EARLY;
    dialog->call_id = call_id_text(msg);
    dialog->local_tag = tag_of(local);
    dialog->remote_tag = optional_tag(remote);
    dialog->local_uri = clone(local);
    dialog->remote_uri = clone(remote);
    dialog->local_cseq = cseq_number(msg);
    if (dialog->call_id.empty() || dialog->local_tag.empty() || !msg.cseq) return nullptr;
    if (!dialog->local_uri || !dialog->remote_uri) return nullptr;
    return dialog;
}

int take_route_set(osip_dialog_t& dialog, const osip_message_t& response) {
    for (const osip_record_route_t& route : items<osip_record_route_t>(response.record_routes)) {
        from_ptr copy = clone(&route);
        if (!copy) return -1;
        dialog.route_set.push_back(std::move(copy));
    }
    return 0;
}

int take_remote_target(osip_dialog_t& dialog, const osip_message_t& msg) {
    const osip_contact_t* contact = first_contact(msg);
    if (!contact) return 0;
    dialog.remote_contact_uri = clone(contact);
    return dialog.remote_contact_uri ? 0 : -1;
}

// Without a remote tag (RFC 2543) only the addresses tell one dialog from another.
bool has_parties(const osip_dialog_t& dialog, osip_from_t* local, osip_from_t* remote) {
    if (dialog.remote_tag) return *dialog.remote_tag == tag_of(remote);
    return osip_from_compare(dialog.local_uri.get(), local) == 0 &&
           osip_from_compare(dialog.remote_uri.get(), remote) == 0;
}

}  // namespace

std::unique_ptr<osip_dialog_t> osip_dialog_init_as_uac(const osip_message_t& response) {
    auto dialog = new_dialog(CALLER, response, response.from, response.to);
    if (!dialog || take_route_set(*dialog, response) != 0 || take_remote_target(*dialog, response) != 0) {
        return nullptr;
    }
    return dialog;
}

std::unique_ptr<osip_dialog_t> osip_dialog_init_as_uas(const osip_message_t& invite,
                                                       const osip_message_t& response) {
    auto dialog = new_dialog(CALLEE, response, response.to, response.from);
    if (!dialog || take_route_set(*dialog, response) != 0 || take_remote_target(*dialog, invite) != 0) {
        return nullptr;
    }
    dialog->remote_cseq = cseq_number(response);
    return dialog;
}

std::unique_ptr<osip_dialog_t> osip_dialog_init_as_uac_with_remote_request(const osip_message_t& request,
                                                                           int local_cseq) {
    auto dialog = new_dialog(CALLER, request, request.to, request.from);
    if (!dialog) return nullptr;
    dialog->local_cseq = local_cseq;
    dialog->remote_cseq = cseq_number(request);
    return dialog;
}

int osip_dialog_update_route_set_as_uac(osip_dialog_t& dialog, const osip_message_t& response) {
    if (take_remote_target(dialog, response) != 0) return -1;
    if (dialog.state == DIALOG_EARLY && dialog.route_set.empty() && take_route_set(dialog, response) != 0)
        return -1;
    if (is_2xx(response)) dialog.state = DIALOG_CONFIRMED;
    return 0;
}

int osip_dialog_update_route_set_as_uas(osip_dialog_t& dialog, const osip_message_t& request) {
    return take_remote_target(dialog, request);
}

int osip_dialog_update_osip_cseq_as_uas(osip_dialog_t& dialog, const osip_message_t& request) {
    if (cseq_number_text(request).empty()) return -1;
    dialog.remote_cseq = cseq_number(request);
    return 0;
}

void osip_dialog_update_tag_as_uac(osip_dialog_t& dialog, const osip_message_t& response) {
    dialog.remote_tag = optional_tag(response.to);
}

void osip_dialog_set_state(osip_dialog_t& dialog, state_t state) {
    dialog.state = state;
}

int osip_dialog_match_as_uac(const osip_dialog_t& dialog, const osip_message_t& response) {
    const bool matches = dialog.call_id == call_id_text(response) &&
                         dialog.local_tag == tag_of(response.from) &&
                         has_parties(dialog, response.from, response.to);
    return matches ? 0 : -1;
}

// Whichever side began the dialog, the other side's requests carry our tag in their To (RFC 3261 section
// 12.2.2), so a request without it belongs to none of ours.
int osip_dialog_match_as_uas(const osip_dialog_t& dialog, const osip_message_t& request) {
    const bool matches = dialog.call_id == call_id_text(request) && dialog.local_tag == tag_of(request.to) &&
                         has_parties(dialog, request.to, request.from);
    return matches ? 0 : -1;
}

}  // namespace qnz

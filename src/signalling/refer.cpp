// Asking the peer of a call to call somebody else (RFC 3515).
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/target.h"
#include "sipmsg/auth.h"
#include "sipmsg/in_dialog.h"
#include "sipmsg/send.h"

namespace qnz {
namespace {

// As the peer of the dialog sees it (RFC 3891 section 3). It is escaped when its URI is written.
std::string replaces_text(const osip_dialog_t& dialog) {
    return format("%s;to-tag=%s;from-tag=%s", dialog.call_id.c_str(), dialog.remote_tag.value_or("").c_str(),
                  dialog.local_tag.c_str());
}

from_ptr build_refer_to(const call& c, std::string_view target, const call* replaced) {
    if (gi_mul_svr || gi_mul_num) take_line_prefix(target);
    from_ptr refer_to = parse_dialled_target(trim(target), c.alias->s_proxy);
    if (!refer_to) return nullptr;
    LOG("url=%s", to_text(refer_to->url).c_str());
    if (replaced && replaced->dialog) {
        const std::string replaces = replaces_text(*replaced->dialog);
        LOG("%s", replaces.c_str());
        set_param(refer_to->url->url_headers, "Replaces", replaces);
    }
    return refer_to;
}

}  // namespace

int phone_refer(phone& ph, call& c, std::string_view target, const call* replaced, std::string_view server) {
    if (c.phase != call_phase::established) return -1;
    const from_ptr refer_to = build_refer_to(c, target, replaced);
    if (!refer_to) return -1;
    message_ptr request = build_refer_msg(c, *refer_to, server);
    if (!request) {
        LOG("build refer message error!");
        return -1;
    }
    copy_call_authorization(c, *request);
    c.refer_trans = sip_send_request(ph, std::move(request));
    return c.refer_trans ? 0 : -1;
}

}  // namespace qnz

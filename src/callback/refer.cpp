// The peer asks us to call somebody else in its place.

#include "callback/incoming.h"
#include "core/log.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/session.h"

namespace qnz {

int refer_process(osip_transaction_t& tr, const osip_message_t& refer) {
    LOG("Refer Method received!");
    phone& ph = phone_of(tr);
    call* c = phone_search_call_by_dialog_uas(ph, refer);
    if (!c) {
        LOG("no call found, reject it!");
        return -1;
    }
    // A caller must not have us dial out while the phone still rings.
    if (!is_current(*c) || c->phase != call_phase::established) {
        LOG("Bad, not for current call. reject it!");
        return -1;
    }
    LOG("Good, it is for current call!");
    const auto target = header_value(refer, "Refer-To");
    if (!target) {
        LOG("no refer-to header, reject it!");
        return -1;
    }
    LOG("refer-to:%.*s", SV_ARG(*target));
    if (phone_transfer_invite(ph, line_of(*c), *target) != 0) {
        LOG("build transfer invite error!");
        return -1;
    }
    if (answer_with_tag(tr, 202) != 0) {
        LOG("build refer response error!");
        return -1;
    }
    ct_session_report_trying(*c);
    return 0;
}

}  // namespace qnz

#include "media/crypt_attr.h"

#include "core/log.h"
#include "core/settings.h"
#include "media/streams.h"
#include "osipparser2/sdp.h"
#include "phone/line.h"

namespace qnz {
namespace {

void set_attr(const call& c, std::string_view name, std::string_view value) {
    mg_set_session_attr(line_of(c).mgcli.get(), c.mg_session.id(), name, value);
}

void fast_crypt_set_session_attr(const call& c) {
    const auto type = key_type(media_at(c.remote_sdp.get(), 0));
    if (!type) return;
    LOG("ls_ktype=%.*s", SV_ARG(*type));
    set_attr(c, "crypt", *type == FAST_CRYPT_KEY_TYPE ? FAST_CRYPT_KEY_TYPE : "");
}

void vos_crypt_set_session_attr(const call& c) {
    set_attr(c, "callReferenceValue", std::to_string(c.vos_ref));
    set_attr(c, "crypt", "VOS2000");
}

void r4x_crypt_set_session_attr(const call& c) {
    set_attr(c, "crypt", "R4X");
}

void yiq_crypt_set_session_attr(const call& c) {
    set_attr(c, "crypt", "YIQ");
}

}  // namespace

void set_crypt_session_attrs(const call& c) {
    if (gi_fast_crypt) fast_crypt_set_session_attr(c);
    if (gi_vos_crypt) vos_crypt_set_session_attr(c);
    if (gi_r4x_crypt) r4x_crypt_set_session_attr(c);
    if (gi_yiq_crypt) yiq_crypt_set_session_attr(c);
}

}  // namespace qnz

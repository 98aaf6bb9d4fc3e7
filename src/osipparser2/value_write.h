// The values of single headers, appended to a text. Each gives false for an object too incomplete to be
// written. Outside this folder, use to_text().
#pragma once

#include <string>

#include "osipparser2/handles.h"

namespace qnz {

bool append_value(std::string& out, const osip_uri_t& uri);
bool append_value(std::string& out, const osip_from_t& address);
bool append_value(std::string& out, const osip_via_t& via);
bool append_value(std::string& out, const osip_call_id_t& call_id);
bool append_value(std::string& out, const osip_cseq_t& cseq);
bool append_value(std::string& out, const osip_authorization_t& credentials);
bool append_value(std::string& out, const osip_www_authenticate_t& challenge);
bool append_value(std::string& out, const osip_content_type_t& type);
bool append_value(std::string& out, const osip_content_length_t& token);
bool append_value(std::string& out, const osip_call_info_t& info);
bool append_value(std::string& out, const osip_accept_encoding_t& encoding);

}  // namespace qnz

// Small SIP messages whose fields a test can vary one at a time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "osip2/event.h"

namespace qnz::test {

// An aggregate, so that a test names just the fields that differ from a plain INVITE. A status of
// 0 makes it a request, any other value a response.
struct sip_text {
    std::string method = "INVITE";
    int status = 0;
    std::string via = "SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK1";
    std::string from = "<sip:alice@a.example>;tag=a";
    std::string to = "<sip:bob@b.example>";
    std::string call_id = "1@a.example";
    std::string cseq = {};  // by default 7 and the method
    std::string more = {};  // further header lines
    std::string uri = "sip:bob@b.example:5070";

    // Keeps Via, From, Call-ID and method, so the answer to a BYE still says "CSeq: 7 BYE" and
    // finds its transaction.
    sip_text answer(int code) const {
        sip_text response = *this;
        response.status = code;
        response.to += ";tag=b";
        response.more.clear();
        return response;
    }

    // Each line in more must bring its own line end, because Content-Length follows it directly.
    std::string text() const {
        const std::string start =
            status ? "SIP/2.0 " + std::to_string(status) + " Reason" : method + " " + uri + " SIP/2.0";
        return start + "\r\nVia: " + via + "\r\nFrom: " + from + "\r\nTo: " + to + "\r\nCall-ID: " + call_id +
               "\r\nCSeq: " + (cseq.empty() ? "7 " + method : cseq) + "\r\n" + more +
               "Content-Length: 0\r\n\r\n";
    }

    // Takes the value without a check, so the text must be one that the parser accepts.
    osip_event_t received() const { return osip_parse(text()).value(); }
    message_ptr message() const { return received().sip; }
    osip_event_t outgoing() const { return osip_new_outgoing_sipmessage(message()).value(); }
};

}  // namespace qnz::test

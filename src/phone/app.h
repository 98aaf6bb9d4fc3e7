// The application object, which owns everything, and the way to it from any record.
#pragma once

#include "core/ksock.h"
#include "core/ktimer.h"
#include "core/resolv.h"
#include "phone/phone.h"

namespace qnz {

struct app : obj_header {
    static constexpr std::string_view type_name = "app";
    app();

    ktimer timers;
    ksock_list socks;
    struct resolver resolver;
    struct phone phone;
};

// For any record that the application owns.
app& app_of(const obj_header& record);
phone& phone_of(const obj_header& record);
phone& phone_of(const osip_transaction_t& tr);
ktimer& timers_of(const obj_header& record);

}  // namespace qnz

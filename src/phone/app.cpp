#include "phone/app.h"

namespace qnz {

app::app() : obj_header(type_name, nullptr), resolver(this), phone(*this) {}

app& app_of(const obj_header& record) {
    return *obj_find_parent<app>(record.parent);
}

phone& phone_of(const obj_header& record) {
    return app_of(record).phone;
}

phone& phone_of(const osip_transaction_t& tr) {
    return obj_find_parent<app>(tr.your_instance)->phone;
}

ktimer& timers_of(const obj_header& record) {
    return app_of(record).timers;
}

}  // namespace qnz

// Running out of memory is logged and ends the process, so no other code has to expect it.
#pragma once

namespace qnz {

void out_of_memory_install();

}  // namespace qnz

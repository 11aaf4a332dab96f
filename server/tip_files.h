#pragma once

// Where the tip videos and posters served under GET /tips/ come from, for
// every server of the process (the --tip-dir argument); empty: none are served.

#include <string>

namespace localapi {

void setTipDirectory(std::string directory);
std::string tipDirectory();

} // namespace localapi

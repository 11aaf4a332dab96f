#pragma once

// Zip archives for the downloads the server hands out (account and media
// exports).

#include <string>
#include <utility>
#include <vector>

// A zip archive of entries (name, bytes), each stored as it is: the photos and
// videos inside are compressed already. Names are UTF-8. Throws
// std::runtime_error when the archive cannot be made.
std::string storedZip(const std::vector<std::pair<std::string, std::string>> &entries);

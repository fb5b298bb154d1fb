#pragma once
// Database urls may carry a password ("postgresql://user:PASSWORD@host/db" or
// "...?password=PASSWORD"). Whatever reaches a log line or an error message goes through
// these first.

#include <string>

namespace quorvana::server {

// The url with every password replaced by "***".
std::string maskedDbUrl(const std::string& url);
// The password the url carries (percent-decoded), empty when none.
std::string dbUrlPassword(const std::string& url);
// `message` with every occurrence of the url's password (as written and decoded) replaced by "***".
std::string withoutDbPassword(std::string message, const std::string& url);

}  // namespace quorvana::server

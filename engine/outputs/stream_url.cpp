/*
 * Decides whether two URLs name one stream by taking each apart, bringing scheme, host and port to
 * one spelling and comparing the parts. It keeps nothing between calls, so threads need no lock
 * around it. A text without a scheme still compares, as it lands whole in the last part.
 */
#include "stream_url.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Changes only A to Z, so the result does not depend on the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The port a scheme connects to when the URL names none; 0 for an unknown scheme.
long defaultPort(const std::string& scheme) {
  if (scheme == "rtmp" || scheme == "rtmpe") return 1935;
  if (scheme == "rtmps" || scheme == "rtmpts") return 443;
  if (scheme == "rtmpt" || scheme == "rtmpte") return 80;
  return 0;
}

bool allDigits(std::string_view text) {
  // At most nine digits, so that strtol's value fits a 32-bit long.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A URL as it is compared.
struct Parts {
  std::string scheme, user, host, port, rest;
  bool operator==(const Parts& o) const {
    return scheme == o.scheme && user == o.user && host == o.host && port == o.port && rest == o.rest;
  }
};

Parts partsOf(std::string_view url) {
  Parts p;
  const size_t mark = url.find("://");
  if (mark == std::string_view::npos || mark == 0) {
    p.rest = std::string(url);
    return p;
  }
  p.scheme = lower(url.substr(0, mark));
  std::string_view after = url.substr(mark + 3);
  // The authority ends here first, so a ':' or '@' in the path or query is not taken for a port or
  // a user.
  const size_t path = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, path);
  std::string_view rest = path == std::string_view::npos ? std::string_view() : after.substr(path);
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    p.user = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
  // A port follows the last ':' outside an IPv6 address's brackets.
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  std::string_view port;
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    port = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
  }
  p.host = lower(authority);
  const long given = allDigits(port) ? std::strtol(std::string(port).c_str(), nullptr, 10) : -1;
  const long effective = port.empty() ? defaultPort(p.scheme) : given;
  p.port = effective > 0 ? std::to_string(effective) : std::string(port);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  p.rest = std::string(rest);
  return p;
}

}  // namespace

bool stream_url_same(const char* a, const char* b) {
  const std::string_view x = a ? a : "", y = b ? b : "";
  return x == y || partsOf(x) == partsOf(y);
}

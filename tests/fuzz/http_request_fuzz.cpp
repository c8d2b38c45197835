// A request as the HTTP server receives it: the request line and headers
// read, the path routed, the access checks and the masking of secrets for
// the debug echo. Nothing is answered.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/http_access.h"
#include "net/http_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    SetHttpOwnPort(8080);
    return SetHttpAccessToken("00112233445566778899aabbccddeeff") == 1;
  }();
  if (!ready) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const HttpRequestHead head = ReadHttpRequestHead(bytes, "FUZZ");
  IsRequestFromThisServer(head.request_line.c_str(), head.host.c_str(), head.origin.c_str(), head.referer.c_str(),
                          head.fetch_site.c_str());
  HttpSessionMatches(head.cookies);
  HttpTokenMatches(head.route.token);
  MaskRequestSecrets(head.request_line.c_str());
  std::string query = head.route.query;
  UrlDecodeQueryInPlace(query.data());
  return 0;
}

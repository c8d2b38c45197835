// The HTTP status codes the program gives a meaning of its own, and the
// bounds of the classes it tells apart. A log line's status is HTTP's own
// number; any other code is counted under that number.
#pragma once

enum HttpStatus : int {
  kHttpNoStatus = 0,  // the line or the answer had none
  kHttpOk = 200,      // the first success code
  kHttpRedirection = 300,
  kHttpNotModified = 304,
  kHttpTemporaryRedirect = 307,
  kHttpClientError = 400,  // the first error code
  kHttpNotFound = 404,
  kHttpRequestTimeout = 408,
};
